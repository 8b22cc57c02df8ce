/*
 * Turns pictures into numbers that a test can compare with a tolerance. One check counts lit
 * pixels per row and column to find the box inside black borders; the other shrinks two images to
 * the same small grid and averages their colour distance. Loading scales big files down while
 * reading them. Each path converts to RGB32 first, so pixels are read the same way whatever the
 * source format.
 */
#include "JourneyPictures.h"

#include <QColor>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace journey {

namespace {

constexpr int kBlack = 24;

bool bright(QRgb p)
{
    // One channel is enough: (0, 0, 25) is bright, (24, 24, 24) is not.
    return std::max({qRed(p), qGreen(p), qBlue(p)}) > kBlack;
}

std::vector<QColor> cells(const QImage& image, int grid)
{
    constexpr int kCell = 8;
    // Ignoring the aspect ratio gives images of any shape the same cells; a grid of 6 makes 48 x
    // 48 pixels.
    const QImage small = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(grid * kCell, grid * kCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<QColor> out;
    for (int cy = 0; cy < grid; ++cy)
        for (int cx = 0; cx < grid; ++cx) {
            long r = 0, g = 0, b = 0;
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) {
                    const QRgb p = small.pixel(cx * kCell + x, cy * kCell + y);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            constexpr int n = kCell * kCell;
            out.emplace_back(int(r / n), int(g / n), int(b / n));
        }
    return out;
}

} // namespace

QRect pictureArea(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    std::vector<int> rows(h, 0), columns(w, 0);
    for (int y = 0; y < h; ++y) {
        // The cast relies on RGB32 storing one 32-bit QRgb per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (bright(line[x])) {
                ++rows[y];
                ++columns[x];
            }
    }
    // A row or column of the picture has more than a stray pixel or two lit.
    const auto first = [](const std::vector<int>& counts, int need) {
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > need)
                return int(i);
        return -1;
    };
    const auto last = [](const std::vector<int>& counts, int need) {
        for (size_t i = counts.size(); i-- > 0;)
            if (counts[i] > need)
                return int(i);
        return -1;
    };
    // Rows are measured against the width, columns against the height: at width 1000 a row needs
    // at least 22 lit pixels.
    const int top = first(rows, w / 50 + 1), bottom = last(rows, w / 50 + 1);
    const int left = first(columns, h / 50 + 1), right = last(columns, h / 50 + 1);
    if (top < 0 || left < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

double lookDifference(const QImage& shown, const QImage& expected, const QRectF& skip, int grid)
{
    if (shown.isNull() || expected.isNull())
        return 255;
    const std::vector<QColor> a = cells(shown, grid), b = cells(expected, grid);
    double sum = 0;
    int counted = 0;
    for (int cy = 0; cy < grid; ++cy)
        for (int cx = 0; cx < grid; ++cx) {
            const QRectF cell(double(cx) / grid, double(cy) / grid, 1.0 / grid, 1.0 / grid);
            // Touching edges do not intersect: with a grid of 6, a skip of (0, 0, 0.5, 0.5) drops
            // nine cells.
            if (skip.isValid() && skip.intersects(cell))
                continue;
            const QColor& p = a[size_t(cy * grid + cx)];
            const QColor& q = b[size_t(cy * grid + cx)];
            sum += (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())) / 3.0;
            ++counted;
        }
    // With every cell skipped, the result is the largest difference, not a division by zero.
    return counted ? sum / counted : 255;
}

QImage uprightPicture(const QString& path, int maxSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is taken before rotation, but the square bound suits both orientations: 4000 x 3000
    // is read as 800 x 600, then turned if tagged.
    if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace journey
