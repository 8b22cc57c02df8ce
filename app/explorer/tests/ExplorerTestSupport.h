#pragma once
// A private world for one explorer test: fresh data, config and Music
// folders, and a bundle resources tree whose sample list the test writes
// (every other resource is the real one).
#include <QImage>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace explorertest {

class ExplorerWorld {
public:
    ExplorerWorld();
    ~ExplorerWorld();
    ExplorerWorld(const ExplorerWorld&) = delete;
    ExplorerWorld& operator=(const ExplorerWorld&) = delete;

    // The sample list as (key, file name) in document order; files named in
    // `present` are created as short MP3s (or pictures by extension).
    void writeSampleList(const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::vector<std::string>& present);
    // An AlbumData.xml with these albums, each a name (null: none) and photo
    // paths, and the library preference pointing at it.
    void writePhotoLibrary(const std::vector<std::pair<const char*, std::vector<std::string>>>& albums);
    // The user's Music folder; makeMusicFolder also creates it.
    std::string musicFolder() const;
    std::string makeMusicFolder() const;
    // $XDG_DATA_HOME/Vozuvad Zidorazi/Resource
    std::string resourceDir() const;
    std::string bundleFolder() const { return m_bundle; }
    // A scratch folder of this test.
    const std::string& scratch() const { return m_scratch; }

private:
    std::vector<std::pair<std::string, std::string>> m_oldEnv;
    std::string m_bundle;
    std::string m_scratch;
};

// A real MP3 tone of the given length; its path.
std::string writeMp3(const std::string& folder, const std::string& name, double seconds = 0.5);
// A solid JPEG/PNG picture (by extension); its path.
std::string writePicture(const std::string& folder, const std::string& name, int w, int h, unsigned rgb);

// An SGI picture written with FFmpeg's encoder (a type Qt cannot read).
std::string writeSgi(const std::string& folder, const std::string& name, int w, int h);
// Runs the event loop until pred holds; past timeoutMs, only while the
// program is still at work (see waitWhileWorking). pred's last answer.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

} // namespace explorertest
