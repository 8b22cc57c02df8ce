/*
 * Turns what the export wizard shows and what a run failed to read into plain strings. The three
 * name and path functions build on each other: a name that passes the check can be joined to the
 * resolved folder as a single component. The notice function stands apart and formats the
 * end-of-run message. No state is kept.
 */
#include "LVExportVideoRules.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QStringList>

namespace lvexport {

bool isSafeOutputName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // The category test also catches the control characters from 0x80 to 0x9F, which the two
        // numeric comparisons let through.
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString outputFolder(const QString& shownFolder, const QString& defaultSimple, const QString& defaultFull)
{
    return shownFolder == defaultSimple ? defaultFull : shownFolder;
}

QString outputPath(const QString& folder, const QString& name, const QString& extension)
{
    // "/a" and "/a/" both give "/a/name.ext", so a root folder "/" gets no second slash.
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + extension;
}

QString unreadableNotice(const UnreadMedia& unread)
{
    QString notice;
    const std::pair<const char*, const std::vector<std::string>*> parts[] = {
        {"LV_E_TP_EXPORT_UNREADABLE", &unread.pictures},
        {"LV_E_TP_EXPORT_UNREADABLE_MUSIC", &unread.songs},
        {"LV_E_TP_EXPORT_UNREAD_END_MUSIC", &unread.songsCutShort}};
    for (const auto& [key, names] : parts) {
        if (names->empty())
            continue;
        QStringList said;
        for (const std::string& name : *names)
            said << QString::fromStdString(name);
        notice += QStringLiteral("\n\n") + QString::fromUtf8(OVLocalizedString(key)).arg(said.join(QStringLiteral(", ")));
    }
    return notice;
}

} // namespace lvexport
