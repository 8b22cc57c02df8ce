#include "OVUI/OVRecentDocuments.h"

#include "OVCoreLib/COVObject.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const char* const kKey = "RecentDocuments";

// A list not written (a full disk, a limit on file size) keeps the one
// before; said in the log, as nothing else waits on it.
void logIfNotWritten(const QSettings& settings)
{
    if (settings.status() != QSettings::NoError)
        COVObject::LogMessage(OV_LOG_WARNING, "The recent documents could not be written to %s",
                              settings.fileName().toUtf8().constData());
}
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
    QSettings settings;
    settings.setValue(kKey, paths);
    settings.sync();
    logIfNotWritten(settings);
}

void OVRecentDocuments::clear()
{
    QSettings settings;
    settings.remove(kKey);
    settings.sync();
    logIfNotWritten(settings);
}
