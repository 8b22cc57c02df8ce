#pragma once
// setButtonColor: gives a push button a coloured title in the system font of
// 12 points. Used by the windows of the application and of the photo editor
// and menu designer libraries.
//
// The colour and font are kept by the button, so unlike the old attributed
// title they survive a later setText(); give the button its (localised) title
// before or after, as convenient. Push buttons centre their titles already,
// so `centred` only documents the caller's intent there; for other buttons it
// is ignored.
#include <QColor>

class QAbstractButton;

// A nil (invalid) colour gives red. A null button is ignored. The title is
// lightened or darkened (hue kept) to a 4.5:1 contrast on the face the
// button's style really paints (checked too, for a checkable one); the
// disabled title is dimmed into that face. A flat button has no face: its
// title stands on the palette's Window colour, which the caller sets to what
// the button is drawn over; pressed or checked it shows a face a shade darker.
void setButtonColor(QAbstractButton* button, const QColor& colour, bool centred);
