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

// The settings at path with change applied, as whole file content; empty
// with error set when they cannot be put together whole.
std::optional<QByteArray> changedContent(const QString& path, const std::function<void(QSettings&)>& change,
                                         PrivateFiles& files, int* error)
{
    QByteArray old;
    if (QFile file(path); file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = EACCES;
            return std::nullopt;
        }
        old = file.readAll();
    }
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
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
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
    QFile file(QFile::decodeName(copy));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = EIO;
        return std::nullopt;
    }
    return file.readAll();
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
    if (!lock.tryLock(5000))
        return fail(lock.error() == QLockFile::LockFailedError ? EWOULDBLOCK : EACCES);
    int error = 0;
    PrivateFiles files;
    const std::optional<QByteArray> content = changedContent(path, change, files, &error);
    if (!content)
        return fail(error);
    if (!COVFileManager::WriteFileAtomically(name.constData(), content->constData(), size_t(content->size())))
        return fail(errno);
    return true;
}

QString OVApplicationSettingsPath()
{
    return QSettings().fileName();
}
