/*
 * Builds the skinned scroller with system arrows; it adds no behaviour of its own.
 */
#include "OVImageListScroller.h"

OVImageListScroller::OVImageListScroller(Qt::Orientation orientation, QWidget* parent)
    : LVScroller(orientation, parent, LVScroller::Arrows::System)
{
}

OVImageListScroller::~OVImageListScroller() = default;
