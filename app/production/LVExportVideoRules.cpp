#include "LVExportVideoRules.h"

namespace lvexport {

bool isSafeOutputName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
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
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + extension;
}

} // namespace lvexport
