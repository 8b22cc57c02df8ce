// The panel's commands (add files, add a category, record, zoom, fold) and the helpers that read the selection.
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

// Carries out the panel's commands and answers questions about the selection. Commands that add
// something first check the model's selected category, change the library or the model, then
// refresh the tree and list, and finally decide whether the add view shows. The selection is a set
// of indexes that mean something just within one category, so its owner's ID is stored beside it
// and compared before the indexes are used. Recording spans two calls: Recoding opens the sheet
// with the menu disabled, and recodingAction files the result and enables the menu again.
void LVExplorerControl::upDataView()
{
    m_explorerView->setNeedsDisplay(true);
}

void LVExplorerControl::displayView()
{
    m_explorerView->setNeedsDisplay(true);
}

// Empties the indexes but leaves the owner as it was, so selectionIsOfSelectedCategory can still
// be true with nothing selected. Callers that need an index check the count as well.
void LVExplorerControl::clearSelect()
{
    m_selector.clearSelect();
    m_explorerView->setNeedsDisplay(true);
}

bool LVExplorerControl::isSelectCanAddCategory() const
{
    return m_exploreModel && canTakeResources(m_exploreModel->getSelectCategory());
}

QWidget* LVExplorerControl::sheetWindow() const
{
    QWidget* window = m_mainControl ? m_mainControl->m_wndMainWindow() : nullptr;
    // Without a main window, sheets go on the window holding the panel, which is the panel itself
    // while it has no parent. The result is null if that is gone too.
    if (!window && m_panel)
        window = m_panel->window();
    return window;
}

// Opens a file dialog as a sheet and returns; the import starts later from the sheet's callback,
// through AddResourceSupportForFinder.
void LVExplorerControl::addResourceFromFinder()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!canTakeResources(category))
        return;
    // The filter follows the category: pictures for the picture category, music for the music
    // category, and both lists joined for others that take resources.
    QStringList extensions;
    if (LVExplorerModel::isMyPicturesCategory(category))
        extensions = m_exploreModel->getsupportPictrueType();
    else if (LVExplorerModel::isMyMusicCategory(category))
        extensions = m_exploreModel->getSupportMusicType();
    else
        extensions = m_exploreModel->getsupportPictrueType() + m_exploreModel->getSupportMusicType();
    auto* panel = new QFileDialog(sheetWindow());
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(patterns(extensions));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on close, so the callback holds a guarded pointer and gives up if
    // the dialog has gone before its files can be read.
    QPointer<QFileDialog> guard(panel);
    OVBeginSheet(panel, [this, guard](int result) {
        if (!guard || result != QDialog::Accepted)
            return;
        AddResourceSupportForFinder(guard->selectedFiles());
    });
}

QString LVExplorerControl::createCategoryName(const CLVRcLibrary* library)
{
    // Tries numbers from 1 until one is free, so gaps are filled: with "New item1" and "New item3"
    // present the result is "New item2". It ends because the group holds a finite number of names.
    for (int n = 1;; ++n) {
        const std::string candidate = "New item" + std::to_string(n);
        bool taken = false;
        for (int i = 0; i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) && !taken; ++i) {
            const char* name = library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE)->getName();
            // A category without a name blocks no candidate. The match is exact, so "new item1"
            // does not take "New item1".
            taken = name && candidate == name;
        }
        if (!taken)
            return QString::fromStdString(candidate);
    }
}

void LVExplorerControl::addCategory()
{
    if (!m_exploreModel)
        return;
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    CLVResourceCategory category(LV_STATE_USER);
    category.setName(createCategoryName(library).toUtf8().constData());
    const std::string id = library->createID();
    category.setID(id.c_str());
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    library->addCategory(&category);
    m_treeListControl->setItemExpand(LV_GROUP_MYPRIVATE, true);
    // The new category is expected at the end of its group, so its index is the count after
    // adding, less one: with four categories now there, index 3 is selected. This has to follow
    // addCategory.
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) - 1);
    m_treeListControl->flush();
    m_explorerView->setNeedsDisplay(true);
    // After the list has been redrawn for the new, empty category.
    OVPerformOnMainThread(this, [this] { setAddViewShow(); });
}

void LVExplorerControl::Recoding()
{
    // Checked before the menu is disabled; otherwise no sheet would open to call recodingAction,
    // and the menu would stay disabled.
    if (!m_soundCaptrueControl)
        return;
    if (m_mainControl)
        m_mainControl->setEnableMenuItem(false);
    QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : sheetWindow();
    m_soundCaptrueControl->loadSoundCaptureWnd(m_recordPath, window);
}

void LVExplorerControl::setRecordingSheet(std::unique_ptr<ILVRecordingSheet> sheet)
{
    m_soundCaptrueControl = std::move(sheet);
    // Binds the sheet's action to this controller, so every sheet set here, including a
    // replacement, reports to recodingAction.
    if (m_soundCaptrueControl)
        m_soundCaptrueControl->setAction(OVMakeAction(this, &LVExplorerControl::recodingAction));
}

void LVExplorerControl::recodingAction(QObject*)
{
    if (m_soundCaptrueControl && m_soundCaptrueControl->needSaveRecord() && m_exploreModel) {
        const CLVResourceCategory* category = m_exploreModel->getSelectCategory();
        // A recording is sound, so it cannot go into the picture category, a read-only one, or
        // nowhere. In those cases the private group is opened and its category at index 1 is
        // selected before filing.
        if (!category || readOnly(category) || LVExplorerModel::isMyPicturesCategory(category)) {
            m_treeListControl->setItemExpand(LV_GROUP_MYPRIVATE, true);
            m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, 1);
            m_treeListControl->flush();
        }
        if (m_exploreModel->addRecordSource(m_recordPath)) {
            // Read again because the selection may have just moved. The recording is taken to be
            // the last resource: with five in the category, index 4 is selected, scrolled to and
            // previewed.
            const CLVResourceCategory* now = m_exploreModel->getSelectCategory();
            const int last = m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(now->getID()) - 1;
            m_selector.clearSelect();
            m_selector.addSelect(last);
            // Has to go with the new index, or the selection would still count as belonging to the
            // category it came from.
            selectOwner();
            m_explorerView->moveScrollToShowItem(last, 0);
            previewResource(m_exploreModel->getCurCategoryResource(last));
            m_explorerView->setNeedsDisplay(true);
        }
    }
    // Done whether or not the recording was filed, and after addRecordSource has been given the
    // path, so the next recording does not meet an old file.
    if (QFileInfo::exists(m_recordPath))
        COVFileManager::DeleteFile(m_recordPath.toUtf8().constData());
    setAddViewShow();
    // The counterpart of the disabling in Recoding. It stands outside the condition so that a
    // recording that was not kept also gives the menu back.
    if (m_mainControl)
        m_mainControl->setEnableMenuItem(true);
}

int LVExplorerControl::sliderValue() const
{
    return m_slider->value();
}

void LVExplorerControl::setSliderValue(int value)
{
    m_slider->setValue(value);
}

void LVExplorerControl::clickZoomOut()
{
    // At 0 the slider stays put, and the call below merely applies the same size again.
    if (m_slider->value() > 0)
        m_slider->setValue(m_slider->value() - 1);
    changeSlideToChangeImageShowSize();
}

void LVExplorerControl::clickZoomIn()
{
    if (m_slider->value() < 100)
        m_slider->setValue(m_slider->value() + 1);
    changeSlideToChangeImageShowSize();
}

void LVExplorerControl::changeSlideToChangeImageShowSize()
{
    // Thumbnails keep a 5 to 4 shape at any setting: a value of 50 gives 0.5 and so 750 by 600,
    // and 100 gives 1500 by 1200.
    const double v = m_slider->value() / 100.0;
    m_explorerView->setShowImageSize(COVSizeEx(v * 1500, v * 1200));
    m_explorerView->setNeedsDisplay(true);
}

void LVExplorerControl::clickHideView()
{
    if (!m_mainControl || !m_panel)
        return;
    // Folded is read from the panel's place, left of its parent's edge, rather than from a flag;
    // whatever folds the panel has to move it to a negative x for this button to unfold it.
    if (m_panel->geometry().x() < 0) {
        m_mainControl->setShowExplorerView(true);
        m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageScale)));
    } else {
        m_mainControl->setShowExplorerView(false);
        m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageExpand)));
    }
}

void LVExplorerControl::setAddViewShow()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    // The category is asked for its ID just when it can take resources, so the add view appears
    // for an empty category that accepts files and for no other.
    const bool show = canTakeResources(category) &&
                      m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(category->getID()) == 0;
    m_addView->setVisible(show);
    if (show) {
        // The add view and the list are siblings in the panel, so it must be raised to lie over
        // the list.
        m_addView->raise();
        m_explorerView->setNeedsDisplay(true);
    }
}

void LVExplorerControl::moveToSelectOrHead()
{
    // An index from another category would scroll to an unrelated item, so the owner is checked
    // first; otherwise the list goes to its top.
    if (selectionIsOfSelectedCategory() && m_selector.getSelectCount() > 0)
        m_explorerView->moveScrollToShowItem(m_selector.getSelectByIndex(0), 0);
    else
        m_explorerView->moveScrollToHead();
}

bool LVExplorerControl::selectionIsOfSelectedCategory() const
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    // The ID is tested for null first because comparing a std::string with a null pointer is
    // undefined.
    return category && category->getID() && m_selectorOwner == category->getID();
}

// Call after changing the indexes, while their category is still the selected one. With no
// category or no ID the owner becomes empty.
void LVExplorerControl::selectOwner()
{
    CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    m_selectorOwner = category && category->getID() ? category->getID() : "";
    m_selector.setObligate(category);
}

bool LVExplorerControl::inTransitionCategory() const
{
    return m_exploreModel && LVExplorerModel::isTransitionCategory(m_exploreModel->getSelectCategory());
}

CLVResourceCategory* LVExplorerControl::categoryAt(int64_t group, int64_t child) const
{
    // Negative numbers are turned away before the narrowing to int. Note that the library takes
    // the child first and the group second, the reverse of this method.
    if (!m_exploreModel || child < 0 || group < 0)
        return nullptr;
    return m_exploreModel->getRcLibrary()->getCategoryByIndex_group(int(child), int(group));
}

void LVExplorerControl::previewResource(CLVResource* resource)
{
    if (!m_previreControl)
        return;
    // A null resource and one without a decoder object end alike: the preview is cleared instead
    // of keeping the item shown before.
    IOVDecoderInterface* object = resource ? resource->getResourceObject() : nullptr;
    if (object)
        m_previreControl->setDecode(object);
    else
        m_previreControl->clearDecode();
}

void LVExplorerControl::clearPreview()
{
    if (m_previreControl)
        m_previreControl->clearDecode();
}

QMessageBox* LVExplorerControl::alert(const QString& message, bool withCancel, std::function<void(bool ok)> done)
{
    QStringList buttons{tr8("LV_C_OK")};
    if (withCancel)
        buttons << tr8("LV_C_CANCEL");
    m_alert = OVBeginAlertSheet(sheetWindow(), tr8("LV_C_WARNING"), message, buttons,
                                [done](int index) {
                                    // The buttons are OK at 0 and, if asked for, Cancel at 1. Any
                                    // index but 0 reaches done as false, and done may be empty
                                    // when no answer is needed.
                                    if (done)
                                        done(index == 0);
                                });
    return m_alert;
}
