/*
 * Gathers candidate folders from settings, recent projects and fixed places into one list, then
 * sweeps each distinct folder once and adds up what was removed. Entries may be empty, relative or
 * repeated while gathering; the loop at the end filters them, so a new source can simply be
 * appended.
 */
#include "LVLeftovers.h"

#include "LVResourceSupport.h"
#include "LVThumbnailDiskCache.h"

#include <OVCoreLib/COVFileManager.h>
#include <PallenorControl.h>
#include <OVUI/OVRecentDocuments.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

int LVRemoveLeftoversAtStart()
{
    // Cleaned here because the loop compares it with cleaned paths to pick the temporary-folder
    // mode; a trailing slash would make that test fail.
    const QString temp = QDir::cleanPath(QString::fromStdString(COVFileManager::SharedTempPath()));
    QStringList folders;
    folders << temp;
    char buffer[1024];
    if (COVFileManager::GetApplicationSupportPath(buffer, sizeof buffer))
        folders << QString::fromUtf8(buffer) + QStringLiteral("/Vozuvad Zidorazi/Resource");
    folders << PallenorControl::resourceFolder(); // the menus' page music
    QString movies;
    if (COVFileManager::GetUserMoviePath(buffer, sizeof buffer)) {
        movies = QString::fromUtf8(buffer);
        folders << movies + QStringLiteral("/Vozuvad Zidorazi");
    }
    for (const char* key : {"lv_outvideo_path", "lv_outdvdfolder_path", "lv_outiso_path"}) {
        if (std::optional<std::string> v = LVUserDefaultCopyValue(key, nullptr); v && !v->empty()) {
            // Only the tilde is cut, so with the home folder /home/u the value ~/Films becomes
            // /home/u/Films.
            QString folder = QString::fromStdString(*v);
            // The output folders' display form ("~/...").
            if (folder.startsWith(QStringLiteral("~/")))
                folder = QDir::homePath() + folder.mid(1);
            folders << folder;
        }
    }
    for (const QString& project : OVRecentDocuments::list())
        folders << QFileInfo(project).absolutePath();
    const QString thumbnails = QString::fromStdString(LVThumbnailDiskCache().root());
    for (const char* sub : {"normal", "large", "x-large", "xx-large"})
        folders << thumbnails + QLatin1Char('/') + QLatin1String(sub);
    folders << thumbnails + QStringLiteral("/fail/") + QLatin1String(LVThumbnailDiskCache::failFolderName());

    int removed = 0;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        // A relative path would depend on the current directory, so it is skipped; /a/b/ and /a/b
        // clean to one entry and are swept once.
        const QString clean = QDir::cleanPath(folder);
        if (folder.isEmpty() || !QDir::isAbsolutePath(clean) || seen.contains(clean))
            continue;
        seen.insert(clean);
        removed += COVFileManager::RemoveLeftovers(clean.toUtf8().constData(),
                                                   clean == temp ? COVFileManager::LeftoverPlace::TemporaryFolder
                                                                 : COVFileManager::LeftoverPlace::BesideUserFiles);
    }
    return removed;
}
