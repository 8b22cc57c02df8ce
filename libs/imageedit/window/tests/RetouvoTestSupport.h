#pragma once
// The window's test fixtures: a controller whose keep-changes question is
// answered by the test, and a picture with a marked top-left corner.
#include "RetouvoCtrl.h"

#include <QPainter>

namespace retouvotest {

struct ScriptedCtrl : RetouvoCtrl {
    int answer = 0; // 0 OK, 1 Cancel
    int asked = 0;
    int askToKeepChanges() override
    {
        ++asked;
        return answer;
    }
};

inline QImage marked(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(40, 90, 160));
    QPainter p(&image);
    p.fillRect(0, 0, w / 8, h / 8, QColor(250, 30, 30));
    return image;
}

} // namespace retouvotest
