#pragma once
// Sheets and alerts. A sheet is window-modal and opened with open(): the call
// returns at once and the completion runs when the user answers. A modal
// window blocks with exec(). Messages are plain text: user text (file names,
// titles) is never read as markup.
#include "OVUIExport.h"

#include <QStringList>

#include <functional>

class QColor;
class QDialog;
class QMessageBox;
class QPalette;
class QWidget;

// Completion of a sheet: the index of the chosen button (0 = first), or -1
// when the sheet closed without a button (Escape with no cancel button).
using OVSheetCompletion = std::function<void(int buttonIndex)>;

// Shows a warning sheet over window with buttons from left to right in reading
// order (the first is the default button). The box deletes itself on close;
// the completion runs after the sheet has gone. Escape (and closing the
// sheet) chooses the button at escapeIndex; -1 means the last button, so a
// two-button sheet answers Escape with its second button. While another
// alert is up over the same window (or a sheet of it), the new one waits and
// shows once those before it are answered; the shown one has the keyboard,
// on its default button.
OVUI_EXPORT QMessageBox* OVBeginAlertSheet(QWidget* window, const QString& title, const QString& message,
                                           const QStringList& buttons, OVSheetCompletion done = {},
                                           int escapeIndex = -1);

// Whether box was begun above and is not answered yet: shown, or waiting.
OVUI_EXPORT bool OVAlertPending(const QMessageBox* box);

// A modal alert; returns the chosen index as above.
OVUI_EXPORT int OVRunAlert(QWidget* parent, const QString& title, const QString& message,
                           const QStringList& buttons, int escapeIndex = -1);

// The save question: Save, Don't Save and Cancel (the escape button), titled
// and labelled from the application's strings table. done gets the code:
// 1 Save, 0 Don't Save, -1 Cancel, Escape or closed without a button.
OVUI_EXPORT QMessageBox* OVBeginSaveQuestionSheet(QWidget* window, const QString& message,
                                                  std::function<void(int code)> done);
// The code of the save question's button index.
OVUI_EXPORT int OVSaveQuestionCode(int buttonIndex);

// Opens dialog as a sheet on its parent window; done gets QDialog's result.
// The dialog is not deleted; its owner decides.
OVUI_EXPORT void OVBeginSheet(QDialog* dialog, std::function<void(int result)> done = {});

// The ring a focused alert button draws along its edge: the palette's
// highlight when it stands 3:1 (with a margin for the face's gradient) from
// both the button face and the window, else the button's text colour.
OVUI_EXPORT QColor OVAlertFocusColour(const QPalette& palette);
