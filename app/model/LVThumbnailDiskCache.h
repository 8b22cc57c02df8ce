#pragma once
// The desktop's shared thumbnail cache (the freedesktop.org Thumbnail Managing
// Standard): $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/ hold
// PNGs of at most 128, 256, 512 and 1024 pixels named by the MD5 of the
// file's URI, carrying the "Thumb::URI" and "Thumb::MTime" text chunks. A
// cached file counts only when both chunks match the file. Files that cannot
// be thumbnailed are remembered under fail/<application folder>/.
//
// Stateless besides its folder: any thread may call any member. Writes are
// atomic (a private temporary file renamed into place); files are 0600 and
// the folders this class makes are 0700.
#include <QImage>

#include <string>

class LVThumbnailDiskCache {
public:
    // root is the "thumbnails" folder; empty means $XDG_CACHE_HOME/thumbnails
    // (~/.cache/thumbnails when XDG_CACHE_HOME is unset).
    explicit LVThumbnailDiskCache(std::string root = {});

    const std::string& root() const { return m_root; }
    // The cache side for a request of `size` pixels: the smallest of 128, 256,
    // 512, 1024 not below it; 0 when none is (such requests are not cached).
    static int sideFor(int size);
    // "file:///..." of an absolute path, percent-encoded as the standard asks.
    static std::string uriOf(const std::string& path);
    // The cache file of a picture file for one side ("" for a side not cached).
    std::string pathFor(const std::string& file, int side) const;

    // The cached thumbnail of `file` whose modification time is mtime
    // (seconds); null when missing, foreign, stale or unreadable.
    QImage read(const std::string& file, long long mtime, int side) const;
    // Stores thumb (at most side x side) for the file; false when it cannot.
    bool write(const std::string& file, long long mtime, int side, const QImage& thumb) const;
    // Whether the file is remembered as not thumbnailable at this mtime.
    bool isMarkedFailed(const std::string& file, long long mtime) const;
    void markFailed(const std::string& file, long long mtime) const;

    // The application's folder below fail/.
    static const char* failFolderName() { return "zidorazi"; }

private:
    bool writePng(const std::string& target, const QImage& image, const std::string& uri, long long mtime) const;
    std::string m_root;
};
