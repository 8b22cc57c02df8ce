// The thumbnail list's delegate: selection, keys, title editing, drags out to the editors and drops into the list.
#include "LVExplorerControl.h"
#include "LVExplorerParts.h"

#include "CLVSlideshowManager.h"
#include "ILVMainControl.h"
#include "ILVPreview.h"
#include "LVNamedImage.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"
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

// Answers the thumbnail list when it asks what is selected, what a click or key does, whether a
// title may change, and what a drag may carry out or bring in. The selection is a set of bare
// positions in m_selector, so handlers that use an existing selection first check that it belongs
// to the category now shown, and those that start a new one call selectOwner. Deleting by key and
// by dragging out share deleteSelectResource, and files dropped in go to the import code through
// AddResourceSupport.
std::optional<bool> LVExplorerControl::OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView*)
{
    if (m_mark) {
        // Cleared before the call is posted, so the other items asked about in the same paint do
        // not post it again. This item is answered as unselected; the repaint in the posted call
        // then draws its real state.
        m_mark = false;
        // Never scroll inside a paint: on a later pass of the loop.
        OVPerformOnMainThread(this, [this] {
            moveToSelectOrHead();
            m_explorerView->setNeedsDisplay(true);
        });
        return false;
    }
    return selectionIsOfSelectedCategory() && m_selector.isSelect(int(index));
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView*)
{
    if (!m_exploreModel || !m_exploreModel->getSelectCategory())
        return false;
    m_selector.clearSelect();
    m_selector.addSelect(int(index));
    selectOwner();
    // The index counts within the category now selected, the same one the selection has just been
    // tied to.
    previewResource(m_exploreModel->getCurCategoryResource(index));
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_AddSelectItem(int64_t index, OVImageListView*)
{
    // The transition category allows only single selection, so the handlers that can pick several
    // items refuse here.
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    // Adding to a selection made in another category would mix positions from two different lists,
    // so that one is dropped first.
    if (!selectionIsOfSelectedCategory()) {
        m_selector.clearSelect();
        selectOwner();
    }
    // Acts as a toggle: the same item picked a second time leaves the selection, while the others
    // stay.
    if (m_selector.isSelect(int(index)))
        m_selector.removeSelect(int(index));
    else
        m_selector.addSelect(int(index));
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectRangeItem(int64_t start, int64_t end, OVImageListView*)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    m_selector.clearSelect();
    // Both ends are included: 2 to 4 selects three items. A start greater than the end adds none,
    // and the old selection is already cleared.
    for (int64_t i = start; i <= end; ++i)
        m_selector.addSelect(int(i));
    selectOwner();
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectAllItem(OVImageListView* view)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    if (!selectionIsOfSelectedCategory())
        m_selector.clearSelect();
    m_selector.selectAll(int(m_exploreModel->OVILV_DataSource_SourceCount(view)));
    selectOwner();
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectRegion(const QList<int64_t>& indexes, OVImageListView*)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    selectOwner();
    m_selector.clearSelect();
    for (int64_t i : indexes)
        m_selector.addSelect(int(i));
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_ClickBlank(OVImageListView*)
{
    // A selection that belongs to another category is left as it is; only one made in the category
    // on show is cleared.
    if (!selectionIsOfSelectedCategory())
        return false;
    m_selector.clearSelect();
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DoubleClick(int64_t, OVImageListView*)
{
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step,
                                                                                    OVImageListView* view)
{
    if (!selectionIsOfSelectedCategory())
        return false;
    // With several items selected there is no single one to step from, so the key only clears the
    // selection and counts as handled.
    if (m_selector.getSelectCount() > 1) {
        m_selector.clearSelect();
        return true;
    }
    if (m_selector.getSelectCount() != 1)
        return false;
    // The step is signed. With 10 items and position 3 selected, a step of 4 selects 7, while a
    // step of -4 would give -1 and is refused with the selection unchanged.
    const int64_t next = m_selector.getSelectByIndex(0) + step;
    if (next < 0 || next >= m_exploreModel->OVILV_DataSource_SourceCount(view))
        return false;
    m_selector.clearSelect();
    m_selector.addSelect(int(next));
    selectOwner();
    m_explorerView->moveScrollToShowItem(next, 0);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DeleteKeyDown(OVImageListView*)
{
    deleteSelectResource();
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillEditItemTitle(int64_t index, OVImageListView*)
{
    const CLVResource* resource = m_exploreModel ? m_exploreModel->getCurCategoryResource(index) : nullptr;
    // The category must be able to take resources and the resource must be the user's own; an
    // index without a resource is refused as well.
    return canTakeResources(m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr) && resource &&
           resource->getState() == LV_STATE_USER;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_EditedItemTitle(int64_t index, const QString& title,
                                                                      OVImageListView* view)
{
    // The same test as before the edit, because the category on show may have changed while the
    // title was open. An empty title falls through and the old name stays.
    if (!title.isEmpty() && OVILV_Delegate_WillEditItemTitle(index, view).value_or(false)) {
        // Kept as typed, or not at all: the library file could not hold it.
        if (!lvxml::canHold(title)) {
            alert(tr8("LV_E_TP_NAME_CANNOT_BE_KEPT"), false, {});
            return true;
        }
        m_exploreModel->getCurCategoryResource(index)->getContext()->setName(title.toUtf8().constData());
        m_exploreModel->saveLibrary(); // a change in place
    }
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillDragOut(OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (category && category->getState() == LV_STATE_FIXED && selectionIsOfSelectedCategory() &&
        m_selector.getSelectCount() > 0) {
        bool sample = false;
        // A single fixed resource in the selection is enough to forbid both removing and moving
        // for the whole drag.
        for (int i = 0; i < m_selector.getSelectCount() && !sample; ++i) {
            const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
            sample = r && r->getState() == LV_STATE_FIXED;
        }
        m_explorerView->setIsDragOutToRemove(!sample);
        m_explorerView->setIsDragOutToChangePostion(!sample);
    }
    return true;
}

std::optional<QStringList> LVExplorerControl::OVILV_Delegate_GetDragOutCostomType(OVImageListView*)
{
    QStringList types;
    if (!m_exploreModel || !m_exploreModel->getSelectCategory() || !selectionIsOfSelectedCategory())
        return types;
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
        if (!r)
            continue;
        // Each type is offered once, however many resources share it: two pictures and one piece
        // of music give the video and the audio type. A resource of another kind adds nothing.
        const QString type = r->getType() == LV_RESOURCE_EFFECT  ? QString(OVDragTypeEffects)
                             : r->getType() == LV_RESOURCE_MUSIC ? QString(OVDragTypeAudio)
                             : r->getType() == LV_RESOURCE_PICTURE ? QString(OVDragTypeVideo)
                                                                   : QString();
        if (!type.isEmpty() && !types.contains(type))
            types << type;
    }
    return types;
}

std::optional<QVariant> LVExplorerControl::OVILV_Delegate_GetDragOutCostomData(const QString& type,
                                                                               OVImageListView*)
{
    int kind = -1;
    if (type == OVDragTypeVideo)
        kind = LV_RESOURCE_PICTURE;
    else if (type == OVDragTypeAudio)
        kind = LV_RESOURCE_MUSIC;
    else if (type == OVDragTypeEffects)
        kind = LV_RESOURCE_EFFECT;
    // A type other than these three leaves kind at -1, and no data is given for it.
    if (kind < 0 || !m_exploreModel || !selectionIsOfSelectedCategory())
        return std::nullopt;
    QList<OVDraggedResource> resources;
    std::vector<int> indexes = m_selector.allocArray();
    // Sorted so that the resources arrive in list order and not in the order they were picked: 5,
    // 2, 3 is handed over as 2, 3, 5. The vector is a local copy, so the selector keeps its own
    // order.
    std::sort(indexes.begin(), indexes.end());
    for (int index : indexes) {
        CLVResource* r = m_exploreModel->getCurCategoryResource(index);
        // A mixed selection is handed out one kind at a time, according to the type being asked
        // for.
        if (!r || r->getType() != kind)
            continue;
        // A resource without an object is normally left out, but the empty effect is let through
        // without one. The ID is tested for null first because strcmp must not be given a null
        // pointer.
        const bool noObject = r->getID() && std::strcmp(r->getID(), LV_EMPTY_EFFECT_ID) == 0;
        if (noObject || r->getResourceObject())
            resources.push_back({r, QString::fromUtf8(r->getID())});
    }
    return QVariant::fromValue(resources);
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragOutToChangePosition(int64_t position, OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!canTakeResources(category) || !selectionIsOfSelectedCategory())
        return false;
    // The loop below places the resources one after another in selection order, so the order has
    // to be settled first.
    m_selector.sort(0);
    // Looked through before anything moves, so a fixed resource among them refuses the whole drag
    // instead of leaving it half done.
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
        if (r && r->getState() == LV_STATE_FIXED)
            return false;
    }
    const std::string id = category->getID();
    // Number of fixed resources at the head of the music or picture category; no resource may be
    // moved in among them. Other categories have no such head.
    const int fixedHead = LVExplorerModel::isMyMusicCategory(category)      ? m_exploreModel->getFixResourceCount(1)
                          : LVExplorerModel::isMyPicturesCategory(category) ? m_exploreModel->getFixResourceCount(0)
                                                                            : 0;
    int64_t t = position;
    // Lives until the function returns, so it spans all the moves and also ends properly on the
    // early return.
    CLVRcLibrary::Batch batch(*m_exploreModel->getRcLibrary());
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const int s = m_selector.getSelectByIndex(i);
        // The target is counted with the resource still in its old place; taking it out from above
        // the target shifts the target up by one. In A B C D E, moving positions 1 and 3 to 5: B
        // goes to 4, giving A C D E B; D, now at 2, also goes to 4, giving A C E B D.
        if (s < t)
            --t;
        // With 3 fixed resources a target of 2 would land among them, so the moving ends here.
        if (fixedHead > t)
            return true;
        m_exploreModel->getRcLibrary()->moveSResourceToIndexForCategory(s, int(t), id.c_str());
        // Keeps the selection on the moved resources. The next pass reads its position from the
        // selector, which must already match the shifted list.
        m_selector.changeSelectForMove(s, int(t));
        ++t;
    }
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragOutToRemove(OVImageListView*)
{
    // Takes the same way as the delete key, so resources in use are asked about first. The answer
    // below is false whatever becomes of the question.
    deleteSelectResource();
    return false;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_EndDragOut(OVImageListView*)
{
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillDragIn(OVImageListView*)
{
    // No new files are let in while the window of a running import is up.
    if (!m_exploreModel || m_exploreModel->isShowAddResourceWindow())
        return false;
    const CLVResourceCategory* category = m_exploreModel->getSelectCategory();
    if (!category)
        return false;
    m_selector.clearSelect();
    m_explorerView->setNeedsDisplay(true);
    return canTakeResources(category);
}

std::optional<int64_t> LVExplorerControl::OVILV_Delegate_WillDragInDragType(int64_t, int dragType,
                                                                            const QStringList& filePaths,
                                                                            const QMimeData*, const QString&,
                                                                            OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    // 0 means no judgement: the drag is not of type 0, or the category is not the fixed one for
    // pictures or music. Otherwise the answer is 1 or -1, depending on the files.
    if (dragType != 0 || !category || category->getState() != LV_STATE_FIXED)
        return 0;
    int wanted = -1;
    if (LVExplorerModel::isMyPicturesCategory(category))
        wanted = LV_RESOURCE_PICTURE;
    else if (LVExplorerModel::isMyMusicCategory(category))
        wanted = LV_RESOURCE_MUSIC;
    else
        return 0;
    // One fitting file is enough: over the pictures category a picture together with a text file
    // gives 1, the text file alone gives -1, and so does an empty list.
    for (const QString& path : filePaths)
        if (m_exploreModel->getResourceType(path) == wanted)
            return 1;
    return -1;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragInEnd(int64_t position, int dragType,
                                                                const QStringList& filePaths, const QMimeData*,
                                                                OVImageListView*)
{
    m_selector.clearSelect();
    if (dragType != 0)
        return false;
    // The emptied selection is tied to this category before the import starts, so the positions
    // its run reports are added to a fresh selection.
    selectOwner();
    AddResourceSupport(position, filePaths);
    return true;
}
