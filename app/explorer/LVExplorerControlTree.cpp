// The category tree's delegate: choosing, renaming and deleting categories, and drops onto a category.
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

namespace {

// The library's resource that a drag names, while the library still holds it.
CLVResource* liveResource(CLVRcLibrary* library, const OVDraggedResource& dragged)
{
    // The dragged pointer is only compared with the library's own resources and never followed,
    // since the resource may have been deleted while the drag was under way. The ID has to match
    // as well: a new resource could lie at the same address.
    const QByteArray id = dragged.resourceId.toUtf8();
    for (int i = 0; i < library->getResourceCount(); ++i) {
        CLVResource* r = library->getResourceByIndex(i);
        if (r == dragged.object && r->getID() && id == r->getID())
            return r;
    }
    return nullptr;
}

// All or nothing. Missing drag data, an empty drag and a drag with one unknown resource give the
// same empty list, so a caller that accepts a drop has to treat an empty list as a refusal.
std::vector<CLVResource*> liveResources(CLVRcLibrary* library, const OVDragResourceData* data)
{
    std::vector<CLVResource*> out;
    if (!data)
        return out;
    for (const OVDraggedResource& dragged : data->resources()) {
        CLVResource* r = liveResource(library, dragged);
        if (!r)
            return {}; // any unknown resource refuses the whole drop
        out.push_back(r);
    }
    return out;
}

} // namespace

// setCategorySelect answers false when the row is already selected, so a second click on it leaves
// the scroll position and the drag settings alone. The drag settings are read from the new
// selection and must come after it.
bool LVExplorerControl::OVTLC_Delegate_SingSlectItem(int64_t p, int64_t c, OVTreeListControl*)
{
    if (!m_exploreModel || !m_exploreModel->setCategorySelect(p, c))
        return false;
    m_explorerView->setNeedsDisplay(true);
    setAddViewShow();
    moveToSelectOrHead();
    const bool movable = canTakeResources(m_exploreModel->getSelectCategory());
    m_explorerView->setIsDragOutToRemove(movable);
    m_explorerView->setIsDragOutToChangePostion(movable);
    return true;
}

// Row type 1 is a category and type 0 a group heading. Only the user's own categories can be
// renamed; the fixed ones are recognised elsewhere by their localised names.
bool LVExplorerControl::OVTLC_Delegate_WillEditItem(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    const CLVResourceCategory* category = categoryAt(p, c);
    return type == 1 && p == LV_GROUP_MYPRIVATE && category && category->getState() == LV_STATE_USER;
}

bool LVExplorerControl::OVTLC_Delegate_endEditItem(const QString& title, int64_t p, int64_t c, int type,
                                                   OVTreeListControl*)
{
    if (type != 1 || p != LV_GROUP_MYPRIVATE || title.isEmpty())
        return false;
    CLVResourceCategory* category = categoryAt(p, c);
    if (!category)
        return false;
    // Kept as typed, or not at all: the library file could not hold it.
    if (!lvxml::canHold(title)) {
        alert(tr8("LV_E_TP_NAME_CANNOT_BE_KEPT"), false, {});
        return false;
    }
    const QByteArray name = title.toUtf8();
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    // The new name must be unique within the private group only. The comparison is by bytes, so
    // "Trip" and "trip" can stand side by side, and the category itself is skipped so that an
    // unchanged name is accepted.
    for (int i = 0; i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE); ++i) {
        const CLVResourceCategory* other = library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE);
        if (other != category && other->getName() && name == other->getName()) {
            alert(tr8("LV_E_TP_REMOVECATEGORY_NAME_EXIST"), false, {});
            return false;
        }
    }
    if (category->getState() != LV_STATE_USER)
        return false;
    // The library's own object: written by saveLibrary, as nothing else writes an in-place change.
    library->getCategoryByID(category->getID())->setName(name.constData());
    m_exploreModel->saveLibrary();
    return true;
}

// Gives true only when the category is removed at once, which needs it to be empty. Otherwise the
// user is asked first and closeMessageSheet gets the ID after a yes.
bool LVExplorerControl::OVTLC_Delegate_WillDeleteItem(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    CLVResourceCategory* category = categoryAt(p, c);
    if (type != 1 || p != LV_GROUP_MYPRIVATE || !category || category->getState() != LV_STATE_USER)
        return false;
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    // A copy of the ID, because it is still needed by the answer to the alert, after this call has
    // returned.
    const std::string id = category->getID();
    if (library->getResourceCountByCategoryID(id.c_str()) == 0) {
        // The item selection belongs to the category that is about to go, so it is dropped
        // together with its owner.
        if (m_selectorOwner == id) {
            m_selector.clearSelect();
            m_selectorOwner.clear();
        }
        // The row above takes the selection before the removal: deleting row 2 selects row 1. The
        // fixed categories fill rows 0 and 1, so a user category has a row above it.
        m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, c - 1);
        m_explorerView->setNeedsDisplay(true);
        if (!library->removeCategory(id.c_str()))
            return false;
        setAddViewShow();
        return true;
    }
    // The answer may come after the control has been deleted; the guarded pointer is then null and
    // nothing is done.
    QPointer<LVExplorerControl> self(this);
    alert(tr8("LV_E_TP_REMOVECATEGORY_NOTEMPTY"), true, [self, id](bool ok) {
        if (self && ok)
            self->closeMessageSheet(id);
    });
    return false;
}

// Judges a hover and, through dragInEnd, the drop itself, so it must not change anything. One
// unsuitable item refuses the whole drag.
std::optional<bool> LVExplorerControl::OVTLC_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                                 const OVDragResourceData* customData,
                                                                 const QString& customType, int64_t p, int64_t c,
                                                                 int type, OVTreeListControl*)
{
    if (!m_exploreModel || p != LV_GROUP_MYPRIVATE)
        return false;
    // The selected category is where dragged resources come from, and its read-only state also
    // refuses files from outside.
    const CLVResourceCategory* selected = m_exploreModel->getSelectCategory();
    if (readOnly(selected))
        return false;
    if (type == 0 || c < 0)
        return true; // nothing happens on a group row
    const CLVResourceCategory* target = categoryAt(p, c);
    if (!target)
        return false;
    if (dragType == 1) {
        if (!customData || (customType != OVDragTypeVideo && customType != OVDragTypeAudio))
            return false;
        const std::vector<CLVResource*> dragged = liveResources(m_exploreModel->getRcLibrary(), customData);
        if (dragged.empty())
            return false;
        // Samples cannot leave their fixed category, not even for a user category, and one sample
        // among the dragged items refuses them all.
        if (selected && selected->getState() == LV_STATE_FIXED)
            for (const CLVResource* r : dragged)
                if (r->getState() == LV_STATE_FIXED)
                    return false;
        if (target->getState() != LV_STATE_FIXED)
            return true;
        // A fixed target takes one kind only: three pictures and one song dropped on My Pictures
        // are refused because of the song. A user category took both kinds above.
        for (const CLVResource* r : dragged) {
            if (r->getState() == LV_STATE_FIXED)
                return false; // a sample stays where it is
            if (LVExplorerModel::isMyPicturesCategory(target) && r->getType() != LV_RESOURCE_PICTURE)
                return false;
            if (LVExplorerModel::isMyMusicCategory(target) && r->getType() != LV_RESOURCE_MUSIC)
                return false;
        }
        return true;
    }
    if (dragType == 0) {
        // Files are judged by extension alone here, and only for a fixed target. An unsupported
        // extension gives a type that is neither picture nor music, so both fixed categories
        // refuse it.
        if (target->getState() != LV_STATE_FIXED)
            return true;
        for (const QString& path : filePaths) {
            const int kind = m_exploreModel->getResourceType(path);
            if (LVExplorerModel::isMyPicturesCategory(target) && kind != LV_RESOURCE_PICTURE)
                return false;
            if (LVExplorerModel::isMyMusicCategory(target) && kind != LV_RESOURCE_MUSIC)
                return false;
        }
        return true;
    }
    return false;
}

// Moves library resources (drag type 1) or imports files (drag type 0). The hover test lets group
// rows pass, so they are turned away here before it is asked.
bool LVExplorerControl::OVTLC_Delegate_dragInEnd(int dragType, const QStringList& filePaths,
                                                 const OVDragResourceData* customData, const QString& customType,
                                                 int64_t p, int64_t c, int type, OVTreeListControl* control)
{
    m_selector.clearSelect();
    if (!m_exploreModel || p != LV_GROUP_MYPRIVATE || type != 1 || c < 0)
        return false;
    // The verdict is asked again: the drop may come without a hover before it.
    if (!OVTLC_Delegate_willDragIn(dragType, filePaths, customData, customType, p, c, type, control).value_or(false))
        return false;
    // Not null: the verdict above is true for a category row only when categoryAt found the
    // category.
    CLVResourceCategory* target = categoryAt(p, c);
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    bool done = false;
    if (dragType == 1) {
        const std::string targetID = target->getID();
        CLVRcLibrary::Batch batch(*library);
        // The resources are looked up again in the library, and those that are not the user's own
        // stay where they are. If none moves, the drop counts as not done.
        for (CLVResource* r : liveResources(library, customData)) {
            if (r->getState() != LV_STATE_USER)
                continue;
            // The move to the end is given only the resource, so the resource must name its new
            // category first.
            r->setCategoryID(targetID.c_str());
            library->moveResourceToCategoryEnd(r);
            // The new category ID is set in place: the batch writes it.
            batch.markChanged();
            done = true;
        }
    } else if (dragType == 0) {
        // An import goes into the selected category, so the target has to be selected before the
        // files are added.
        m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, c);
        selectOwner();
        AddResourceSupportForCategory(filePaths);
        done = true;
    }
    if (done) {
        setAddViewShow();
        m_explorerView->setNeedsDisplay(true);
    }
    return done;
}
