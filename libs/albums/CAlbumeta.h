#pragma once
// Reader of the photo library's index "AlbumData.xml": its albums (event
// albums left out) with the paths of their photos in album order.
// Synchronous, read-only, not thread-safe; use one reader from one thread.
// The texts it returns belong to the reader and live until it is deleted.
#include "AlbumetaExport.h"
#include "COVIphotoArray.h"
#include "COVIphotoItemMgr.h"

#include <string>

class COVIphotoMenu;

// Preference domain and key naming the photo library folder.
#define ALBUMETA_PREFERENCE_DOMAIN "com.apple.iPhoto"
#define ALBUMETA_PREFERENCE_KEY "LibraryPath"

class ALBUMETA_EXPORT CAlbumeta : public COVObject {
public:
    CAlbumeta();
    CAlbumeta(const CAlbumeta&) = delete;
    CAlbumeta& operator=(const CAlbumeta&) = delete;
    // Deletes the albums, then the photo table with all photos.
    ~CAlbumeta() override;

    // Finds the index through the library-path preference and reads it,
    // replacing what was read before. True when the document was read and
    // had a root element. False, with the reader empty, for a missing
    // preference or home folder, a missing or unreadable file or no root.
    bool loadIphotoData();

    int getMenuCount() const;
    // Null out of range.
    const char* getMenuName(int album) const;
    // 0 out of range or when no album has that name.
    int getPhotoCount(int album) const;
    int getPhotoCount(const char* albumName) const;
    // Photo j of album i; null out of range. By name: the first album of it.
    const char* getPhotoPath(int photo, int album) const;
    const char* getPhotoPath(int photo, const char* albumName) const;

    // The index path the preference leads to; false when there is none.
    static bool indexFilePath(std::string* path);

    // Bounds on what one index may make us keep.
    static constexpr int kMaxAlbums = 100000;
    static constexpr long long kMaxAlbumEntries = 10000000;
    static constexpr long long kMaxIndexBytes = 512LL * 1024 * 1024;
    static constexpr size_t kMaxPathBytes = 1024;

private:
    bool readIndex(const std::string& path);
    void readAlbums(xmlNodePtr albumArray, bool damaged);
    void clear();
    COVIphotoMenu* album(int index) const;
    COVIphotoMenu* albumNamed(const char* name) const;

    COVIphotoArray m_albums; // owned COVIphotoMenu objects
    COVIphotoItemMgr m_photos;
};
