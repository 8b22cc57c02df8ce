#pragma once
// Open and save panels for project documents: Qt's own file dialog (the
// desktop's may ignore window modality), opened as a sheet on a window. The
// runner is replaceable, so tests answer a panel without showing a dialog.
#include "OVUIExport.h"

#include <QString>

#include <functional>

class QWidget;

struct OVFilePanelOptions {
    bool save = false;
    QString title;
    QString directory;
    // Suggested file name of a save panel.
    QString fileName;
    // Allowed extension without the dot, matched in both letter cases; a save
    // panel adds it to a name typed without it.
    QString extension = QStringLiteral("lvk");
};

// done gets the chosen absolute path, or an empty string when cancelled.
using OVFilePanelDone = std::function<void(const QString& path)>;
using OVFilePanelRunner = std::function<void(QWidget* window, const OVFilePanelOptions& options, OVFilePanelDone done)>;

// Opens the panel as a window-modal sheet and returns at once.
OVUI_EXPORT void OVBeginFilePanel(QWidget* window, const OVFilePanelOptions& options, OVFilePanelDone done);
// Replaces how panels are run; an empty runner restores the dialog.
OVUI_EXPORT void OVSetFilePanelRunner(OVFilePanelRunner runner);
// "*.lvk *.LVK" for "lvk".
OVUI_EXPORT QString OVFilePanelFilter(const QString& extension);
