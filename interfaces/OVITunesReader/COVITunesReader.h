#pragma once
// The user's music library as the explorer sees it: the M3U/M3U8 playlists
// found directly in the Music folder and directly in its "Playlists" folder,
// ordered by file name. A playlist's name is its file name without the
// extension; its items are local files, answered as percent-encoded file URLs.
// Items are not checked for existence. Not thread-safe; one reader, one thread.
// Texts returned belong to the reader and live until the next initITunesData
// or its deletion.
#include "OVCoreLib/COVObject.h"

#include <string>
#include <vector>

#define OVITUNESREADER_EXPORT __attribute__((visibility("default")))

class OVITUNESREADER_EXPORT COVITunesReader : public COVObject {
public:
    COVITunesReader();
    ~COVITunesReader() override;

    // Reads every playlist again; false when there is no Music folder (the
    // reader is then empty).
    bool initITunesData();

    int GetMenuCount() const;
    // UTF-8 name of playlist i, null out of range.
    const char* GetMenuName(int i) const;
    // 0 out of range.
    int GetMenuItemCount(int i) const;
    // Item j of playlist i as a file URL text, null out of range.
    const char* GetMenuItemPath(int i, int j) const;

    // Bounds on what one playlist may make us keep; past them it is cut,
    // with a log line.
    static constexpr long long kMaxPlaylistBytes = 8LL * 1024 * 1024;
    static constexpr int kMaxPlaylistItems = 50000;

    // Reads one playlist file (exposed for tests). Empty on failure.
    static std::vector<std::string> readPlaylist(const std::string& path);

private:
    struct Playlist {
        std::string name;
        std::vector<std::string> items;
    };
    std::vector<Playlist> m_playlists;
};
