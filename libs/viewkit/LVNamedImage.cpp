/*
 * Turns an image name into a QImage by trying a hash kept for the run, then a PNG in the bundle's
 * resource folder, then a few glyphs painted in code. The outcome is stored whatever it is, so a
 * miss is remembered as a null image and the disk is probed once per name.
 */
#include "LVNamedImage.h"

#include <OVCoreLib/COVResourceLoad.h>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage drawTemplate(const QString& name)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(60, 60, 60);
    if (name == QLatin1String("NSAddTemplate") || name == QLatin1String("NSRemoveTemplate")) {
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        if (name == QLatin1String("NSAddTemplate"))
            p.drawLine(QPointF(16, 7), QPointF(16, 25));
    } else if (name == QLatin1String("NSStopProgressTemplate")) {
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    } else if (name == QLatin1String("NSAdvanced")) {
        // A cog: teeth around a ring.
        p.translate(16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Each pass draws the tooth at the top and then turns the painter 45 degrees, so eight
        // passes come back to the starting angle.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-2.5, -15, 5, 8));
            p.rotate(45);
        }
        // Two ellipses in one path fill by the odd-even rule, which leaves the inner one, radius
        // 4.5, as a hole.
        QPainterPath ring;
        ring.addEllipse(QPointF(0, 0), 10, 10);
        ring.addEllipse(QPointF(0, 0), 4.5, 4.5);
        p.drawPath(ring);
    } else {
        return QImage();
    }
    return image;
}

} // namespace

QImage LVNamedImage(const QString& name)
{
    static QHash<QString, QImage> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QImage image;
    // Plain names only: no folders and no way out of the bundle.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'))) {
        const QString path =
            QString::fromStdString(OVGetBundleResourceFolder("Zidorazi")) + QLatin1Char('/') + name + ".png";
        if (QFile::exists(path))
            image.load(path, "PNG");
        // A file that exists but does not decode also ends here; a readable file wins over the
        // drawn template of the same name.
        if (image.isNull())
            image = drawTemplate(name);
    }
    cache.insert(name, image);
    return image;
}
