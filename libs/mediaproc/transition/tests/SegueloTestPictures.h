#pragma once
// Pictures and comparisons shared by the transition tests.
#include "CSegueloFrame.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdint>
#include <cstring>

namespace seguelo_test {

// Warm horizontal gradient with a dark disc: every filter has edges to move.
inline QImage pictureA(int w = 720, int h = 480)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(250, 40, 20));
    g.setColorAt(1, QColor(250, 220, 40));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(30, 20, 10));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.6, h * 0.5), h * 0.2, h * 0.2);
    return img;
}

// Cool vertical gradient from light to dark (its luminance spans the range,
// which the mask of the disintegrate transition needs).
inline QImage pictureB(int w = 720, int h = 480)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(230, 245, 255));
    g.setColorAt(1, QColor(0, 10, 60));
    p.fillRect(img.rect(), g);
    return img;
}

// Whether bytes 0 to 2 of every pixel agree.
inline bool sameRgb(const CSegueloFrame& x, const CSegueloFrame& y)
{
    if (x.getWidth() != y.getWidth() || x.getHeight() != y.getHeight() || !x.getData() || !y.getData())
        return false;
    for (unsigned int row = 0; row < x.getHeight(); ++row)
        for (unsigned int col = 0; col < x.getWidth(); ++col)
            if (std::memcmp(x.getPixelPoint(col, row), y.getPixelPoint(col, row), 3) != 0)
                return false;
    return true;
}

// FNV-1a over bytes 0 to 2 of every pixel.
inline uint64_t rgbHash(const unsigned char* data, int w, int h, int stride)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                hash = (hash ^ data[y * stride + x * 4 + c]) * 1099511628211ull;
    return hash;
}

} // namespace seguelo_test
