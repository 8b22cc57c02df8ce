/*
 * Tries one name after another beside the original until a copy lands, and gives up at the first
 * failure not caused by a taken name.
 */
#include "LVDamagedCopy.h"

#include <QFile>
#include <QFileInfo>

QString LVKeepDamagedCopy(const QString& original)
{
    const QFileInfo info(original);
    if (!info.isFile())
        return QString();
    const QString folder = info.absolutePath();
    const QString base = info.completeBaseName();
    // Only the last dot splits: a.b.lvk becomes "a.b (damaged).lvk".
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1 (damaged)%2").arg(base, ext)
                                    : QStringLiteral("%1 (damaged %2)%3").arg(base, QString::number(n), ext);
        const QString copy = folder + QLatin1Char('/') + name;
        // QFile::copy refuses an existing target, so a name taken between
        // the check and the copy is skipped too.
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink())
            continue;
        if (QFile::copy(original, copy))
            return copy;
        // Nothing at the target means the copy itself failed, so no further names are tried.
        if (!QFileInfo::exists(copy))
            return QString();
    }
    return QString();
}
