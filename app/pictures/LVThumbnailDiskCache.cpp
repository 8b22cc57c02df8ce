/*
 * Finds, checks and stores thumbnails as PNG files whose names come from the MD5 of the picture's
 * URI. Reading and writing build the same path and the same text chunks, so what writePng stamps
 * into a file is what madeFrom later compares. Marks for failed pictures take the same route with
 * a one-pixel image in another folder. Nothing read is returned before its size, its decoding and
 * its stamp have passed; any doubt counts as a miss.
 */
#include "LVThumbnailDiskCache.h"

#include "LVPictureLoader.h"
#include "OVCoreLib/COVFileManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Paired by index with kFolders, and ascending, because sideFor takes the first side that is large
// enough.
constexpr int kSides[] = {128, 256, 512, 1024};
constexpr const char* kFolders[] = {"normal", "large", "x-large", "xx-large"};
// Tells our thumbnails from those of other programs when read. Files carrying another name here
// skip the whole-stamp and colour checks.
constexpr const char* kSoftware = "Zidorazi";
// Set on thumbnails made from pictures brought into sRGB.
constexpr const char* kColourKey = "Zidorazi::Colour";
// The whole stamp of the file a thumbnail of ours was made from.
constexpr const char* kStampKey = "Zidorazi::Stamp";
// A cache file larger than this is not ours to read.
constexpr qint64 kMaxCacheFileBytes = 16LL * 1024 * 1024;

// What decoding a cache file of side x side pixels may allocate, in MB.
int allocationLimitFor(int side)
{
    // Four bytes a pixel, rounded down to MB, plus one: side 128 needs 64 KB and gets 1 MB, side
    // 1024 gets 5 MB. The extra one also keeps the result from being 0, which Qt takes as no
    // limit.
    return static_cast<int>(qint64(side) * side * 4 / (1024 * 1024)) + 1;
}

const char* folderFor(int side)
{
    for (int i = 0; i < 4; ++i)
        if (kSides[i] == side)
            return kFolders[i];
    return nullptr;
}

// Makes every missing folder of path with mode 0700.
bool makeFolders(const std::string& path)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over the leading slash: "/a/b" yields "/a", then "/a/b"
        // once no slash is left and substr takes the whole path.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also given for a plain file of that name, so the final path is confirmed to be a
    // folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string md5Hex(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

// Whole seconds, as the standard's Thumb::MTime holds them.
long long mtimeSeconds(const OVFileStamp& stamp)
{
    const long long ns = stamp.modified;
    // Rounds down for times before 1970 too: -1 ns gives -1, where plain division would give 0.
    return ns >= 0 ? ns / 1000000000LL : -((-ns + 999999999LL) / 1000000000LL);
}

// Whether a read cache PNG was made from `file` as it is at stamp: the
// standard's chunks, and ours' whole stamp.
bool madeFrom(const QImage& img, const std::string& uri, const OVFileStamp& stamp)
{
    // A missing text chunk reads as an empty string and so fails the comparison. Comparing the URI
    // also catches two files whose MD5 names collide.
    if (!stamp.known() || img.text("Thumb::URI").toStdString() != uri
        || img.text("Thumb::MTime") != QString::number(mtimeSeconds(stamp)))
        return false;
    const QString size = img.text("Thumb::Size");
    // The size is optional: a thumbnail without it is still accepted.
    if (!size.isEmpty() && size != QString::number(stamp.size))
        return false;
    return img.text("Software") != QLatin1String(kSoftware)
        || img.text(kStampKey).toStdString() == LVFileStampKey(stamp);
}

} // namespace

LVThumbnailDiskCache::LVThumbnailDiskCache(std::string root)
    : m_root(std::move(root))
{
    if (m_root.empty()) {
        const char* xdg = std::getenv("XDG_CACHE_HOME");
        // Only an absolute path is taken; a relative one falls back to the home folder.
        if (xdg && *xdg == '/') {
            m_root = std::string(xdg) + "/thumbnails";
        } else {
            const char* home = std::getenv("HOME");
            m_root = std::string(home ? home : "") + "/.cache/thumbnails";
        }
    }
}

int LVThumbnailDiskCache::sideFor(int size)
{
    // For example, 200 gives 256 and 1025 gives 0.
    for (int side : kSides)
        if (size <= side)
            return side;
    return 0;
}

std::string LVThumbnailDiskCache::uriOf(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded(QUrl::FullyEncoded).toStdString();
}

std::string LVThumbnailDiskCache::pathFor(const std::string& file, int side) const
{
    const char* folder = folderFor(side);
    if (!folder)
        return {};
    return m_root + "/" + folder + "/" + md5Hex(uriOf(file)) + ".png";
}

QImage LVThumbnailDiskCache::read(const std::string& file, const OVFileStamp& stamp, int side) const
{
    const std::string cached = pathFor(file, side);
    if (cached.empty())
        return QImage();
    QFile f(QString::fromStdString(cached));
    // The file's size and chunks are looked at before the decoder gets it.
    if (!f.exists() || f.size() > kMaxCacheFileBytes || !f.open(QIODevice::ReadOnly) || !LVPictureChunksFit(&f))
        return QImage();
    QImageReader reader(&f, "png");
    reader.setAllocationLimit(allocationLimitFor(side));
    // Taken from the header, so an image too large for its folder is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > side || size.height() > side)
        return QImage();
    QImage img = reader.read();
    if (img.isNull())
        return QImage();
    if (!madeFrom(img, uriOf(file), stamp))
        return QImage();
    // Ours from before pictures were brought into sRGB: made again.
    if (img.text("Software") == QLatin1String(kSoftware) && img.text(kColourKey) != QLatin1String("sRGB"))
        return QImage();
    return img;
}

bool LVThumbnailDiskCache::writePng(const std::string& target, const QImage& image, const std::string& uri,
                                    const OVFileStamp& stamp) const
{
    // madeFrom refuses an unknown stamp, so a file written with one could never be read back.
    if (!stamp.known())
        return false;
    const std::string folder = target.substr(0, target.rfind('/'));
    if (!makeFolders(folder))
        return false;
    // Named with this process's id, so a later start removes it after a kill.
    std::string temp;
    const COVWriterHold hold = COVFileManager::CreateTempFile(target.c_str(), &temp); // 0600
    if (!hold.held())
        return false;
    const int fd = hold.fd();
    // setText detaches this copy, leaving the caller's image without the tags.
    QImage tagged = image;
    tagged.setText("Thumb::URI", QString::fromStdString(uri));
    tagged.setText("Thumb::MTime", QString::number(mtimeSeconds(stamp)));
    tagged.setText("Thumb::Size", QString::number(stamp.size));
    tagged.setText("Software", kSoftware);
    tagged.setText(kStampKey, QString::fromStdString(LVFileStampKey(stamp)));
    tagged.setText(kColourKey, "sRGB");
    bool ok = false;
    {
        QFile out;
        // The descriptor belongs to hold, and fsync below still needs it, so QFile must not close
        // it. The flush hands Qt's buffered bytes to the system before that fsync.
        if (out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            QImageWriter writer(&out, "png");
            ok = writer.write(tagged);
            out.flush();
        }
    }
    // Synced before the rename, so that the final name does not come to stand for data not yet on
    // disk.
    ok = ok && ::fsync(fd) == 0;
    // Renamed while still held, so no sweep takes it between.
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool LVThumbnailDiskCache::write(const std::string& file, const OVFileStamp& stamp, int side,
                                 const QImage& thumb) const
{
    const std::string target = pathFor(file, side);
    // Refuses what read would turn down later: a side with no folder, or an image larger than its
    // side.
    if (target.empty() || thumb.isNull() || thumb.width() > side || thumb.height() > side)
        return false;
    return writePng(target, thumb, uriOf(file), stamp);
}

// The mark carries the picture's stamp, so once the picture changes the mark no longer matches and
// the answer is false.
bool LVThumbnailDiskCache::isMarkedFailed(const std::string& file, const OVFileStamp& stamp) const
{
    const std::string mark = m_root + "/fail/" + failFolderName() + "/" + md5Hex(uriOf(file)) + ".png";
    QFile f(QString::fromStdString(mark));
    if (!f.exists() || f.size() > kMaxCacheFileBytes || !f.open(QIODevice::ReadOnly) || !LVPictureChunksFit(&f))
        return false;
    QImageReader reader(&f, "png");
    // For side 1 the limit comes to 1 MB.
    reader.setAllocationLimit(allocationLimitFor(1));
    const QImage img = reader.read();
    return !img.isNull() && madeFrom(img, uriOf(file), stamp);
}

void LVThumbnailDiskCache::markFailed(const std::string& file, const OVFileStamp& stamp) const
{
    // The pixel only makes a valid PNG; the text chunks writePng adds carry the meaning. Its
    // result is dropped: without a mark, isMarkedFailed simply answers false.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    writePng(m_root + "/fail/" + failFolderName() + "/" + md5Hex(uriOf(file)) + ".png", mark, uriOf(file), stamp);
}
