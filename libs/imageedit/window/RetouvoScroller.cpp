/*
 * Fixes the arrow style; orientation and parent go straight to the base.
 */
#include "RetouvoScroller.h"

RetouvoScroller::RetouvoScroller(Qt::Orientation orientation, QWidget* parent)
    : LVScroller(orientation, parent, Arrows::System)
{
}

RetouvoScroller::~RetouvoScroller() = default;
