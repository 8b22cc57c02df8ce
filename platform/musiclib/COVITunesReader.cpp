/*
 * Reads the M3U and M3U8 playlists of the user's Music folder and of its Playlists folder, and
 * offers them as numbered menus of file URLs. initITunesData finds and sorts the files, and
 * readPlaylist turns each one into items: bytes are bounded, decoded, split into lines and
 * resolved against the playlist's own folder. The getters only read m_playlists. The pointers they
 * return belong to it and end with the next initITunesData or with the reader.
 */
#include "OVITunesReader/COVITunesReader.h"

#include "OVCoreLib/COVFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

bool isPlaylistFile(const QFileInfo& info)
{
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8"));
}

QString decodeText(const QByteArray& bytes, bool utf8Only)
{
    // An .m3u file is read as UTF-8 if all of it is valid, otherwise all of it as Latin-1: a lone
    // byte E9 then becomes é. For .m3u8 there is no second reading.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8Only || !utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// A line naming a file as an absolute path; empty when it names none we take.
QString itemPath(QString line, const QDir& folder)
{
    // Asks for at least two characters before the colon, so a drive letter as in "C:" is taken as
    // a path and not as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    if (scheme.match(line).hasMatch()) {
        const QUrl url(line);
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 ||
            !url.isLocalFile())
            return {};
        line = url.toLocalFile();
        if (line.isEmpty())
            return {};
    }
    // An absolute line ignores folder; a relative one such as "sub/../b/song.mp3" becomes folder +
    // "/b/song.mp3".
    return QDir::cleanPath(folder.absoluteFilePath(line));
}

} // namespace

COVITunesReader::COVITunesReader() = default;
COVITunesReader::~COVITunesReader() = default;

std::vector<std::string> COVITunesReader::readPlaylist(const std::string& path)
{
    // An unreadable file gives an empty list, which the caller cannot tell from an empty playlist.
    std::vector<std::string> items;
    const QString file = QString::fromStdString(path);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        LogMessage(OV_LOG_WARNING, "Playlist cannot be read: %s", path.c_str());
        return items;
    }
    QByteArray bytes = in.read(kMaxPlaylistBytes);
    if (!in.atEnd()) {
        LogMessage(OV_LOG_WARNING, "Playlist larger than %lld bytes, the rest is left out: %s", kMaxPlaylistBytes, path.c_str());
        // Drop the cut line: it would name a file that is not the one meant.
        const int lastBreak = bytes.lastIndexOf('\n');
        // With no line break in the part read, nothing of it is kept.
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak);
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const bool utf8Only = QFileInfo(file).suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
    const QString text = decodeText(bytes, utf8Only);
    const QDir folder = QFileInfo(file).absoluteDir();
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return of CRLF files.
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString local = itemPath(line, folder);
        if (local.isEmpty())
            continue;
        // Checked only when a further usable item turns up, so a list of exactly kMaxPlaylistItems
        // gives no warning.
        if (int(items.size()) >= kMaxPlaylistItems) {
            LogMessage(OV_LOG_WARNING, "Playlist has more than %d items, the rest is left out: %s", kMaxPlaylistItems,
                       path.c_str());
            break;
        }
        items.push_back(QUrl::fromLocalFile(local).toEncoded().toStdString());
    }
    return items;
}

// False only when there is no Music folder; a folder without playlists gives true and no menus.
// The old menus are gone in both cases.
bool COVITunesReader::initITunesData()
{
    m_playlists.clear();
    char music[1024];
    if (!COVFileManager::GetUserMusicPath(music, sizeof music) || !QFileInfo(QString::fromUtf8(music)).isDir())
        return false;
    QFileInfoList files;
    for (const QString& where : {QString::fromUtf8(music), QString::fromUtf8(music) + QStringLiteral("/Playlists")}) {
        const QDir dir(where);
        // Looks at the files of the two folders alone and does not descend into others.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort))
            if (isPlaylistFile(info))
                files.push_back(info);
    }
    // A fixed order on every run: name without case first, then bytes.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int folded = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        if (folded != 0)
            return folded < 0;
        const QByteArray an = a.fileName().toUtf8(), bn = b.fileName().toUtf8();
        if (an != bn)
            return an < bn;
        return a.absoluteFilePath().toUtf8() < b.absoluteFilePath().toUtf8();
    });
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        Playlist list;
        // Only the last suffix goes: "b Road.M3U" is shown as "b Road".
        list.name = name.left(name.lastIndexOf(u'.')).toStdString();
        list.items = readPlaylist(info.absoluteFilePath().toStdString());
        m_playlists.push_back(std::move(list));
    }
    return true;
}

int COVITunesReader::GetMenuCount() const
{
    return int(m_playlists.size());
}

const char* COVITunesReader::GetMenuName(int i) const
{
    if (i < 0 || i >= GetMenuCount())
        return nullptr;
    return m_playlists[size_t(i)].name.c_str();
}

int COVITunesReader::GetMenuItemCount(int i) const
{
    if (i < 0 || i >= GetMenuCount())
        return 0;
    return int(m_playlists[size_t(i)].items.size());
}

const char* COVITunesReader::GetMenuItemPath(int i, int j) const
{
    // A bad i needs no test of its own: its item count is 0, so no j passes.
    if (j < 0 || j >= GetMenuItemCount(i))
        return nullptr;
    return m_playlists[size_t(i)].items[size_t(j)].c_str();
}
