// Deleting the selected resources or a category, with the questions asked first.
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

// Removes the selected resources or a whole category from the library, asking first when the
// slideshow still uses something that would go. Each of the two paths has an asking step and a
// doing step: deleteSelectResource leads to deleteSelectResourceEnd, closeMessageSheet to
// removeCategory. The doing step runs at once when nothing is in use, otherwise from the alert's
// answer, so state is looked up again then instead of being carried over as pointers. Both endings
// refresh the explorer and bring the slideshow into step with the library.
void LVExplorerControl::deleteSelectResource()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    bool used = false;
    // The selector holds bare positions, which mean something only in the category they were
    // picked in; read against another category they would name the wrong resources.
    if (category && manager && selectionIsOfSelectedCategory()) {
        for (int i = 0; i < m_selector.getSelectCount() && !used; ++i) {
            const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
            used = r && manager->isUseTheResource(r);
        }
    }
    if (!used) {
        deleteSelectResourceEnd();
        return;
    }
    // The control may be gone by the time the answer comes; the QPointer is null then and nothing
    // is done.
    alert(tr8("LV_E_TP_REMOVERSOURCE_HAS_USEINGRESOURCE"), true, [self = QPointer<LVExplorerControl>(this)](bool ok) {
        if (self && ok)
            self->deleteSelectResourceEnd();
    });
}

void LVExplorerControl::deleteSelectResourceEnd()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    // Checked again although the caller looked already: after an alert the category or the
    // selection may have changed.
    if (!canTakeResources(category) || !selectionIsOfSelectedCategory() || m_selector.getSelectCount() == 0)
        return;
    clearPreview();
    // One change of the library for them all: removed one by one, each would
    // look through the whole library again.
    std::vector<int64_t> indexes;
    indexes.reserve(size_t(m_selector.getSelectCount()));
    // The positions are copied out first, so that all of them refer to the list as it stands
    // before the removal.
    for (int i = 0; i < m_selector.getSelectCount(); ++i)
        indexes.push_back(m_selector.getSelectByIndex(i));
    m_exploreModel->removeResourcesByIndex(indexes);
    // The old positions would now point at whatever moved up into the gaps.
    m_selector.clearSelect();
    clearPreview();
    setAddViewShow();
    m_explorerView->setNeedsDisplay(true);
    if (m_mainControl) {
        // Dropped slides are a change of the project: a quit asks.
        if (CLVSlideshowManager* manager = m_mainControl->getSlideshowManager(); manager && manager->upDataSlideShow())
            manager->setNeedSave(true);
        m_mainControl->setSlideShowThumbnail();
        m_mainControl->UpDateView(this);
    }
}

void LVExplorerControl::closeMessageSheet(const std::string& categoryID)
{
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    CLVResourceCategory* category = library->getCategoryByID(categoryID.c_str());
    if (!category)
        return; // gone meanwhile
    // Read while the category still exists. The one above it is selected afterwards: place 3 gives
    // 2, and place 0 gives -1, which removeCategory raises to 0.
    const int place = library->getCategoryIndex(category, LV_GROUP_MYPRIVATE);
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    bool used = false;
    // Stops at the first resource in use. Without a slideshow manager the loop does not run and
    // the category counts as unused.
    for (int i = 0; manager && !used && i < library->getResourceCountByCategoryID(categoryID.c_str()); ++i)
        used = manager->isUseTheResource(library->getResourceByIndexForCategory(i, categoryID.c_str()));
    if (!used) {
        removeCategory(categoryID, place - 1);
        return;
    }
    QPointer<LVExplorerControl> self(this);
    // The ID is captured by copy, not the category pointer, because the category may disappear
    // before the question is answered.
    OVPerformOnMainThread(this, [self, categoryID, place] {
        if (!self)
            return;
        self->alert(tr8("LV_E_TP_REMOVECATEGORY_HAS_USEINGRESOURCE"), true, [self, categoryID, place](bool ok) {
            if (!self)
                return;
            // Looked up anew, so a category removed while the question stood open is not removed
            // twice.
            if (ok && self->m_exploreModel->getRcLibrary()->getCategoryByID(categoryID.c_str()))
                self->removeCategory(categoryID, place - 1);
            self->setAddViewShow();
        });
    });
}

void LVExplorerControl::removeCategory(const std::string& categoryID, int64_t selectAfter)
{
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    // Moves the selection to the group's first place before the removal, so that a category
    // further down is not the selected one when it goes.
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, 0);
    m_explorerView->setNeedsDisplay(true);
    // Must be read before the removal empties the category; it also decides below whether the
    // slideshow has to be looked at.
    const bool hadResources = library->getResourceCountByCategoryID(categoryID.c_str()) > 0;
    // Positions picked in another category stay valid, so the selection is dropped only when it
    // belongs to the category being removed.
    if (m_selectorOwner == categoryID) {
        m_selector.clearSelect();
        m_selectorOwner.clear();
        m_selector.setObligate(nullptr);
    }
    if (hadResources) {
        clearPreview();
        library->removeBatchResourceByCategory(categoryID.c_str()); // their files stay
    }
    library->removeCategory(categoryID.c_str());
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, std::max<int64_t>(0, selectAfter));
    m_treeListControl->flush();
    setAddViewShow();
    m_explorerView->setNeedsDisplay(true);
    if (hadResources && m_mainControl) {
        m_mainControl->upDateSelect(this);
        // Dropped slides are a change of the project: a quit asks.
        if (CLVSlideshowManager* manager = m_mainControl->getSlideshowManager(); manager && manager->upDataSlideShow())
            manager->setNeedSave(true);
        m_mainControl->setSlideShowThumbnail();
        m_mainControl->UpDateView(this);
    }
}
