#pragma once
// The desktop's shared thumbnail cache (the freedesktop.org Thumbnail Managing
// Standard): $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/ hold
// PNGs of at most 128, 256, 512 and 1024 pixels named by the MD5 of the
// file's URI, carrying the "Thumb::URI" and "Thumb::MTime" (whole seconds)
// text chunks, and "Thumb::Size" as ours write it. A cached file counts only
// when these match the file; ours also carry the file's whole stamp
// (OVFileStamp.h), which must match, so a file rewritten within one second
// at the same size, or replaced by another, is made again. Files that cannot
// be thumbnailed are remembered under fail/<application folder>/.
//
// Stateless besides its folder: any thread may call any member. Writes are
// atomic (a private temporary file renamed into place); files are 0600 and
// the folders this class makes are 0700.
#include "OVCoreLib/OVFileStamp.h"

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

    // The cached thumbnail of `file` as it is at stamp; null when missing,
    // foreign, stale or unreadable.
    QImage read(const std::string& file, const OVFileStamp& stamp, int side) const;
    // Stores thumb (at most side x side) for the file; false when it cannot.
    bool write(const std::string& file, const OVFileStamp& stamp, int side, const QImage& thumb) const;
    // Whether the file is remembered as not thumbnailable at this stamp.
    bool isMarkedFailed(const std::string& file, const OVFileStamp& stamp) const;
    void markFailed(const std::string& file, const OVFileStamp& stamp) const;

    // The application's folder below fail/.
    static const char* failFolderName() { return "zidorazi"; }

private:
    bool writePng(const std::string& target, const QImage& image, const std::string& uri,
                  const OVFileStamp& stamp) const;
    std::string m_root;
};
