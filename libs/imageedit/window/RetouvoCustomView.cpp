/*
 * Gives the panel its starting look at construction, so it has a black background before any
 * caller styles it.
 */
#include "RetouvoCustomView.h"

RetouvoCustomView::RetouvoCustomView(QWidget* parent) : LVView(parent)
{
    const QColor black(0, 0, 0);
    setBackColor(black);
    setBorderColor(black);
    setStartGradentColor(black);
    setEndGradentColor(black);
    setViewType(kTypeSolid);
}

RetouvoCustomView::~RetouvoCustomView() = default;
