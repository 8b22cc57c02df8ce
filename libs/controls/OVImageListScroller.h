#pragma once
// The image list's scroller: the skinned scroller of the view kit, whose slot
// is filled with one colour when one is set; knob and arrows keep the system
// look. Created by OVImageListView only. Main thread only.
#include "WidgettaExport.h"

#include <LVScroller.h>

class WIDGETTA_EXPORT OVImageListScroller : public LVScroller {
    Q_OBJECT
public:
    explicit OVImageListScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~OVImageListScroller() override;
};
