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

// A warning sheet over window, buttons in reading order (the first is the
// default). It deletes itself on close; the completion runs after it has gone.
// Escape chooses the button at escapeIndex (-1: the last). It waits while an
// alert is up over the same window or a sheet of it (or a modal alert begun
// earlier), and as OVAlertsWaitForWindow says; shown, it has the keys on its
// default button, taken back when its window is activated after it. When the
// sheet it is over closes before it is answered, its escape button answers
// it: its completion runs.
OVUI_EXPORT QMessageBox* OVBeginAlertSheet(QWidget* window, const QString& title, const QString& message,
                                           const QStringList& buttons, OVSheetCompletion done = {},
                                           int escapeIndex = -1);

// Alerts begun over window while it is hidden wait until it is on screen and
// then take the keys: for a main window that shows after the document it
// opens at launch has loaded. Other hidden windows show their alerts at once.
OVUI_EXPORT void OVAlertsWaitForWindow(QWidget* window);

// Whether box was begun above and is not answered yet: shown, or waiting.
OVUI_EXPORT bool OVAlertPending(const QMessageBox* box);
// Whether an alert begun over window or a sheet of it is not answered yet:
// shown, or waiting for its turn or for the window to come on screen.
OVUI_EXPORT bool OVAlertsPendingOver(const QWidget* window);

// A modal alert, in the same queue (it waits for one up over its window).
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
