#include "OVCoreLib/OVSettingsWrite.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

// A value as text, the same whether it was set here or read back from the
// file (a number reads back as text, a list of one as its one item).
QString comparable(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return value.toStringList().join(QChar(0x1f));
    return value.toString();
}

std::map<QString, QString> contentOf(QSettings& settings)
{
    std::map<QString, QString> out;
    for (const QString& key : settings.allKeys())
        out[key] = comparable(settings.value(key));
    return out;
}

// Temporary files of this run, gone with it.
class PrivateFiles {
public:
    ~PrivateFiles()
    {
        for (const QByteArray& path : m_paths) {
            ::unlink(path.constData());
            ::unlink((path + ".lock").constData());
        }
    }
    // A new empty file in the private temporary folder; empty when none can be made.
    QByteArray make()
    {
        char folder[1024];
        if (!COVFileManager::GetUserTempPath(folder, sizeof folder))
            return {};
        QByteArray path = QByteArray(folder) + "/settings-XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return {};
        ::close(fd);
        m_paths << path;
        return path;
    }
    void keep(const QByteArray& path) { m_paths << path; }

private:
    QList<QByteArray> m_paths;
};

bool writeWhole(const QByteArray& path, const QByteArray& bytes, int* error)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0 && COVFileManager::WriteAll(fd, bytes.constData(), size_t(bytes.size()));
    *error = ok ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

// Why a copy came out short: one more byte at its end meets the limit or
// the full disk that cut it.
int whyCut(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::write(fd, "\n", 1) == 1 ? EIO : errno;
    ::close(fd);
    return error;
}

// The file a write of path lands in: path, or the file its links lead to
// (relative ones from the link's folder), so that a link stays a link.
std::optional<QByteArray> writtenPath(const QByteArray& path, int* error)
{
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), target, sizeof target);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return at; // no link (any more): the file itself, made when missing
            *error = errno;
            return std::nullopt;
        }
        if (static_cast<size_t>(n) >= sizeof target) {
            *error = ENAMETOOLONG;
            return std::nullopt;
        }
        const QByteArray next(target, n);
        const int slash = at.lastIndexOf('/');
        at = next.startsWith('/') || slash < 0 ? next : at.left(slash + 1) + next;
    }
    *error = ELOOP;
    return std::nullopt;
}

// The whole file, or nothing with error set: a read error is no end.
// A missing file reads as empty.
std::optional<QByteArray> readWhole(const QByteArray& path, int* error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return QByteArray();
        *error = errno;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// Bytes a settings object could not read whole, kept beside their file as
// "<name> (damaged).<ext>" (or "(damaged N)" where that is taken), never
// over an existing file. The copy's path, or nothing with error set.
std::optional<QByteArray> keepDamaged(const QByteArray& file, const QByteArray& bytes, int* error)
{
    std::string temp;
    COVWriterHold hold = COVFileManager::CreateTempFile(file.constData(), &temp);
    if (!hold.held()) {
        *error = errno ? errno : EIO;
        return std::nullopt;
    }
    const QFileInfo info(QFile::decodeName(file));
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    std::optional<QByteArray> kept;
    if (!COVFileManager::WriteAll(hold.fd(), bytes.constData(), size_t(bytes.size())) || ::fsync(hold.fd()) != 0) {
        *error = errno;
    } else {
        for (int n = 1; n < 100 && !kept; ++n) {
            const QString name = n == 1 ? QStringLiteral("%1 (damaged)%2").arg(info.completeBaseName(), ext)
                                        : QStringLiteral("%1 (damaged %2)%3").arg(info.completeBaseName()).arg(n).arg(ext);
            const QByteArray copy = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + name);
            if (COVFileManager::RenameNoReplace(temp.c_str(), copy.constData()))
                kept = copy;
            else if (errno != EEXIST)
                break;
        }
        if (!kept)
            *error = errno ? errno : EIO;
    }
    hold.release();
    if (!kept)
        ::unlink(temp.c_str());
    return kept;
}

// The settings with change applied, as whole file content; empty with error
// set when they cannot be put together whole. damaged: the old bytes hold
// what a settings object cannot read (a line cut short); the content is then
// what it could read, with the change.
std::optional<QByteArray> changedContent(const QByteArray& old, const std::function<void(QSettings&)>& change,
                                         PrivateFiles& files, bool* damaged, int* error)
{
    const QByteArray copy = files.make();
    if (copy.isEmpty()) {
        *error = errno ? errno : EIO;
        return std::nullopt;
    }
    if (!writeWhole(copy, old, error))
        return std::nullopt;
    std::map<QString, QString> wanted;
    {
        QSettings settings(QFile::decodeName(copy), QSettings::IniFormat);
        // The file is read on first use; a settings object keeps its first
        // error, so a failed write of a damaged file shows only in the
        // read-back below.
        settings.allKeys();
        *damaged = settings.status() == QSettings::FormatError;
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError && !(*damaged && settings.status() == QSettings::FormatError)) {
            *error = whyCut(copy);
            return std::nullopt;
        }
        wanted = contentOf(settings);
    }
    // Read back under a name of its own: a settings object of the same
    // name would answer from what it holds, not from the file.
    const QByteArray check = copy + "-check";
    if (::link(copy.constData(), check.constData()) != 0) {
        *error = errno;
        return std::nullopt;
    }
    files.keep(check);
    QSettings written(QFile::decodeName(check), QSettings::IniFormat);
    if (written.status() != QSettings::NoError || contentOf(written) != wanted) {
        *error = whyCut(copy);
        return std::nullopt;
    }
    return readWhole(copy, error);
}

} // namespace

bool OVWriteSettings(const QString& path, const std::function<void(QSettings&)>& change, std::string* why)
{
    const QByteArray name = QFile::encodeName(path);
    const auto fail = [&](int error) {
        const std::string reason = std::strerror(error ? error : EIO);
        COVObject::LogMessage(OV_LOG_ERROR, "The settings %s could not be written (%s); the file is kept as it was",
                              name.constData(), reason.c_str());
        if (why)
            *why = reason;
        return false;
    };
    // Its folder is made as a settings object would make it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock a settings object takes to write this file: another run's
    // write is not lost to this one.
    QLockFile lock(path + QStringLiteral(".lock"));
    errno = 0;
    if (!lock.tryLock(5000)) {
        // The lock's own write meets a full disk or a size limit first; its errno says so.
        const int error = errno;
        return fail(lock.error() == QLockFile::LockFailedError ? EWOULDBLOCK : error ? error : EACCES);
    }
    int error = 0;
    const std::optional<QByteArray> file = writtenPath(name, &error);
    if (!file)
        return fail(error);
    const std::optional<QByteArray> old = readWhole(*file, &error);
    if (!old)
        return fail(error);
    PrivateFiles files;
    bool damaged = false;
    const std::optional<QByteArray> content = changedContent(*old, change, files, &damaged, &error);
    if (!content)
        return fail(error);
    // What cannot be read is left out of the new file, so the old one is
    // kept aside first.
    std::optional<QByteArray> kept;
    if (damaged && !(kept = keepDamaged(*file, *old, &error)))
        return fail(error);
    if (!COVFileManager::WriteFileAtomically(file->constData(), content->constData(), size_t(content->size()))) {
        error = errno;
        // The damaged file is still in place: the next write keeps it aside again.
        if (kept)
            ::unlink(kept->constData());
        return fail(error);
    }
    if (kept)
        COVObject::LogMessage(OV_LOG_WARNING,
                              "The settings %s held a line that cannot be read; it was left out, and the file as it "
                              "was is kept in %s",
                              name.constData(), kept->constData());
    return true;
}

QString OVApplicationSettingsPath()
{
    return QSettings().fileName();
}
