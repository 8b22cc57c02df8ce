#pragma once
// The canvas's scroll bars: the view kit's scroller with the system's knob
// and arrows, its knob slot filled with the colour set. Main thread only.
#include "RetouvoExport.h"

#include <LVScroller.h>

class RETOUVO_WINDOW_EXPORT RetouvoScroller : public LVScroller {
    Q_OBJECT
public:
    explicit RetouvoScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    ~RetouvoScroller() override;
};
