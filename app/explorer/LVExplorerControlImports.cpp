// Imports of files into the library on background runs, and the explorer model's delegate.
#include "LVExplorerControl.h"
#include "LVExplorerParts.h"

#include "CLVSlideshowManager.h"
#include "ILVMainControl.h"
#include "ILVPreview.h"
#include "LVNamedImage.h"
#include "LVResourceSupport.h"
#include "LVView.h"
#include "OVSoundCaptureControl.h"
#include "OVImageListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemControl.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstring>

using namespace LVExplorerParts;

// Brings files into the library through background runs, and shows the user what the explorer
// model reports about its library. The entry points for dropped or chosen files all end in
// startImport, which creates a run, starts it and keeps it in m_imports. The run calls back with
// each position to select, and once more at its end, which leads to reapImports. Callbacks and
// posted calls hold the control through a QPointer, since they may arrive after it is gone.
void LVExplorerControl::startImport(const QStringList& files, int64_t firstPosition)
{
    if (!m_exploreModel || files.isEmpty())
        return;
    m_exploreModel->showAddResourceWindow(sheetWindow());
    QPointer<LVExplorerControl> self(this);
    auto run = std::make_unique<LVImportRun>(
        m_exploreModel, this, files, firstPosition,
        [self](int64_t position) {
            if (!self)
                return;
            if (!self->selectionIsOfSelectedCategory())
                self->selectOwner();
            self->m_selector.addSelect(int(position));
        },
        [self] {
            if (!self)
                return;
            self->setAddViewShow();
            // The run is not reaped right here: this callback belongs to the run, and removing the
            // run from m_imports would destroy the callback while it is still executing.
            OVPerformOnMainThread(self, [self] {
                if (self)
                    self->reapImports();
            });
        });
    run->start();
    // Moving the unique_ptr leaves the run itself at its address, so it can be started before it
    // is stored.
    m_imports.push_back(std::move(run));
}

void LVExplorerControl::reapImports()
{
    // Takes out every finished run, not just the one that reported; erasing the unique_ptr
    // destroys the run.
    m_imports.remove_if([](const std::unique_ptr<LVImportRun>& run) { return run->isDone(); });
}

bool LVExplorerControl::importRunning() const
{
    // A finished run still waiting to be reaped does not count as running.
    for (const auto& run : m_imports)
        if (!run->isDone())
            return true;
    return false;
}

void LVExplorerControl::AddResourceSupportForFinder(const QStringList& files)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!category)
        return;
    // The count is the position just past the last resource, so the files are appended: with 5
    // resources the first new one is meant for position 5.
    startImport(files, m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(category->getID()));
}

void LVExplorerControl::AddResourceSupportForCategory(const QStringList& files)
{
    AddResourceSupportForFinder(files);
}

void LVExplorerControl::AddResourceSupport(int64_t index, const QStringList& files)
{
    startImport(files, index);
}

void LVExplorerControl::EXplorerModeDelete_DisPalySourceView()
{
    m_explorerView->setNeedsDisplay(true);
    setAddViewShow();
}

void LVExplorerControl::EXplorerModeDelete_LibraryWithoutLocks()
{
    QPointer<LVExplorerControl> self(this);
    OVPerformOnMainThread(this, [self] {
        if (self)
            self->alert(tr8("LV_E_TP_LIBRARY_NO_LOCKS"), false, {});
    });
}

void LVExplorerControl::EXplorerModeDelete_LibrarySaveFailed(const std::string&)
{
    // One warning is enough: once the flag is set, further failed saves return here without
    // another alert.
    if (m_warnedSaveFailure)
        return;
    m_warnedSaveFailure = true;
    QPointer<LVExplorerControl> self(this);
    // The system's reason when it is known ("File too large" under a size
    // limit): a full disk is then only one of the causes it may name.
    QString message = tr8("LV_E_TP_LIBRARY_NOT_SAVED");
    // The reason is fetched now and not in the posted call, so that the text tells of this failure
    // even if another save comes in between.
    if (QString why = QString::fromStdString(m_exploreModel ? m_exploreModel->getRcLibrary()->lastSaveFailure() : "");
        !why.isEmpty()) {
        // The reason is put into a longer text, so one closing full stop is taken off: "File too
        // large." goes in as "File too large".
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        message = tr8("LV_E_TP_LIBRARY_NOT_SAVED_WHY").arg(why);
    }
    // Not inside the change that failed: on a later pass of the loop.
    OVPerformOnMainThread(this, [self, message] {
        if (self)
            self->alert(message, false, {});
    });
}
