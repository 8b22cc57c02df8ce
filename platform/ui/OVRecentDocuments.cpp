#include "OVUI/OVRecentDocuments.h"

#include "OVCoreLib/OVSettingsWrite.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const char* const kKey = "RecentDocuments";
}

QStringList OVRecentDocuments::list()
{
    return QSettings().value(kKey).toStringList();
}

void OVRecentDocuments::note(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = list();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMaxCount)
        paths.removeLast();
    // A list not written (a full disk, a limit on file size) keeps the one
    // before; the writer says so in the log, as nothing else waits on it.
    OVWriteSettings(OVApplicationSettingsPath(), [&](QSettings& settings) { settings.setValue(kKey, paths); });
}

void OVRecentDocuments::clear()
{
    OVWriteSettings(OVApplicationSettingsPath(), [](QSettings& settings) { settings.remove(kKey); });
}
