#pragma once
// Keyboard focus shown on the dark panels: the views that draw themselves
// (lists, the storyboard strip, the menu canvas) show no focus of their own,
// so one ring, drawn over the visible part of whichever of them has the
// keyboard, shows where typed keys go. Main thread only.
#include <QColor>

class QWidget;

// Marks a view as one that shows the ring while it has the keyboard focus.
// With shownAround, the ring goes just outside that widget instead (a small
// control whose own edge the ring would hide, or a part of a larger field).
void LVShowFocusRing(QWidget* view, QWidget* shownAround = nullptr);

// The ring's colour: a light blue that reads (3:1 and more) on every panel grey of the skin.
QColor LVFocusRingColour();

// The ring widget while a marked view has the focus, else null (for tests).
QWidget* LVFocusRingWidget();
