#include "OVUI/OVRecentDocuments.h"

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
    QSettings settings;
    settings.setValue(kKey, paths);
    settings.sync();
}

void OVRecentDocuments::clear()
{
    QSettings settings;
    settings.remove(kKey);
    settings.sync();
}
