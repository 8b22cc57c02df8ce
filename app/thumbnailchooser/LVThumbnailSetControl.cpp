/*
 * Lets the user pick slideshow thumbnails in a sheet whose window is built once and reused. One
 * object is data source and delegate for both lists, and the callbacks tell the lists apart by the
 * view pointer. showWindow records the current thumbnails, selection callbacks write choices
 * straight into the model, and the sheet's completion either leaves them or restores the record.
 * m_slideshowSelect links the lists: the right one shows the slides of the slideshow it names.
 * m_isClose gates choices, so showWindow has to run before a click or key can change a thumbnail.
 */
#include "LVThumbnailSetControl.h"

#include "CLVColorSlide.h"
#include "CLVSlideshowManager.h"
#include "LVButtonTitle.h"
#include "LVFocusRing.h"
#include "LVThumbnailService.h"
#include "LVView.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QPushButton>

#include <cstring>

namespace {

// Both lists request this size. It exceeds the longer side of either show size set in
// awakeFromNib, 120 and 104.
constexpr int kPictureSize = 128;

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// QColor accepts components from 0 to 255; a level outside that range gives an invalid colour.
QColor grey(int level)
{
    return QColor(level, level, level, 255);
}

} // namespace

// Builds the whole widget tree. The project is borrowed and may be null, so the methods that use
// it test it first. awakeFromNib runs last because it styles and wires the widgets made here.
LVThumbnailSetControl::LVThumbnailSetControl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_slideshowManager(project)
{
    m_slideshowSelect = -1;
    // Made without a parent; showWindow attaches it to whichever window is active at each opening.
    m_window = new QDialog;
    m_window->setObjectName(QStringLiteral("LVThumbnailSelectWindow"));
    m_window->setWindowTitle(QStringLiteral("Vozuvad Zidorazi"));
    m_window->setFixedSize(640, 420);
    m_viewBack = new LVView(m_window);
    m_viewBack->setGeometry(0, 0, 640, 420);
    m_slideshowView = new OVImageListView(m_viewBack);
    m_slideshowView->setObjectName(QStringLiteral("LVThumbnailSlideshowList"));
    m_slideshowView->setAccessibleName(text("LV_A_SLIDESHOWS"));
    m_slideshowView->setImageListViewFrame(QRect(16, 16, 190, 340));
    m_sourceView = new OVImageListView(m_viewBack);
    m_sourceView->setObjectName(QStringLiteral("LVThumbnailSlideList"));
    m_sourceView->setAccessibleName(text("LV_A_THUMBNAIL_PICTURES"));
    // The columns fill the 640 width: the left list ends at 16 + 190 = 206, a gap of 16 leads to
    // 222, and 222 + 402 = 624 leaves 16 at the right. OK ends at 624 too.
    m_sourceView->setImageListViewFrame(QRect(222, 16, 402, 340));
    m_btnCancel = new QPushButton(text("LV_C_CANCEL"), m_viewBack);
    m_btnCancel->setObjectName(QStringLiteral("LVThumbnailCancelButton"));
    m_btnCancel->setAccessibleName(text("LV_C_CANCEL"));
    m_btnCancel->setGeometry(404, 374, 100, 30);
    m_btnOk = new QPushButton(text("LV_C_OK"), m_viewBack);
    m_btnOk->setObjectName(QStringLiteral("LVThumbnailOkButton"));
    m_btnOk->setAccessibleName(text("LV_C_OK"));
    m_btnOk->setGeometry(524, 374, 100, 30);
    // Return presses OK while the focus is on a list, since no other push button has the focus
    // then.
    m_btnOk->setDefault(true);
    // The style's own focus is faint on the dark panel: the shared ring goes round the buttons.
    LVShowFocusRing(m_btnCancel, m_btnCancel);
    LVShowFocusRing(m_btnOk, m_btnOk);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { clickOk(m_btnOk); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { clickCancel(m_btnCancel); });
    awakeFromNib();
}

LVThumbnailSetControl::~LVThumbnailSetControl()
{
    // The lists are detached first so that no callback reaches this object while the widgets are
    // being torn down.
    m_slideshowView->setDataSource(nullptr);
    m_slideshowView->setDelegate(nullptr);
    m_sourceView->setDataSource(nullptr);
    m_sourceView->setDelegate(nullptr);
    // The dialog is not a QObject child of this controller, so it is deleted by hand and takes the
    // lists and buttons with it.
    delete m_window.data();
}

void LVThumbnailSetControl::awakeFromNib()
{
    // Slides carry no caption, which matches the title callback answering nullopt for this list.
    m_sourceView->setHasTitle(false);
    m_sourceView->setDrawImageMode(1);
    for (OVImageListView* list : {m_slideshowView, m_sourceView}) {
        list->setListType(1);
        list->setBackgroundColor(grey(34));
        list->setSelectColor(QColor(233, 172, 43, 255));
        list->setTitColor(grey(210));
        list->setScrollerColor(grey(70));
        list->setListBorderType(1);
        list->setDataSource(this);
        list->setDelegate(this);
        list->setAcceptKeyBoradForDirectionToMoveSelect(true);
    }
    m_slideshowView->setShowImageSize(COVSizeEx(120, 90));
    m_sourceView->setShowImageSize(COVSizeEx(104, 78));
    m_viewBack->setLVViewType(LVView::kTypeSolid);
    m_viewBack->setBackColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    setButtonColor(m_btnOk, grey(155), true);
    setButtonColor(m_btnCancel, grey(155), true);
    // Until showWindow clears this, OVILV_Delegate_SingleSelectItem answers false and leaves the
    // model alone.
    m_isClose = true;
}

void LVThumbnailSetControl::showWindow(QWidget* window)
{
    // 1
    m_slideshowSelect = m_slideshowManager ? m_slideshowManager->getSelect() : -1;
    m_slideshowView->setNeedsDisplay(true);
    m_sourceView->setNeedsDisplay(true);
    // The window is reused, so the scroll position of the previous opening would otherwise remain.
    m_sourceView->moveScrollToHead();
    m_isClose = false;
    // One entry for each slideshow, in index order, because restoreThumbnails pairs them by index.
    // The id is copied into a string, as a choice changes the slideshow's own. The colour slide is
    // kept as a bare pointer, so it has to outlive the sheet.
    m_opened.clear();
    if (m_slideshowManager) {
        for (int i = 0; i < m_slideshowManager->getCount(); ++i) {
            CLVSlideshow* show = m_slideshowManager->getSlideshowByIndex(i);
            m_opened.push_back({show->getThumbnailID(), show->getThumbnailIsFixity(), show->getThumbnailColorSlide()});
        }
    }
    QWidget* active = QApplication::activeWindow();
    // The chooser's own window can be the active one, and a widget cannot be its own parent.
    if (!active || active == m_window)
        active = window;
    // The flags are passed along because setParent without them resets the window flags, and the
    // dialog would become an embedded child widget.
    if (m_window->parentWidget() != active)
        m_window->setParent(active, m_window->windowFlags() | Qt::Dialog);
    OVBeginSheet(m_window, [this](int result) {
        // Only OK keeps the choices: Escape and the window's close button end it as Cancel does.
        if (result != QDialog::Accepted)
            restoreThumbnails();
        m_isClose = true;
    });
    // The keys start where the choice is made: the arrows move it, Return is OK.
    m_sourceView->setFocus(Qt::ActiveWindowFocusReason);
}

// The accepting end, shared by OK and a double click. The target is told last, when the sheet has
// ended and the model holds the final thumbnails.
void LVThumbnailSetControl::endWindow()
{
    // The rest of a double click, or OK after it, tells nobody again.
    if (m_isClose)
        return;
    // The sheet ends first; its completion marks the chooser closed.
    if (m_window && m_window->isVisible())
        m_window->done(QDialog::Accepted);
    // Needed when the window was not visible: done is skipped then, and no completion sets the
    // flag.
    m_isClose = true;
    // m_target is a QPointer, so a target destroyed in the meantime reads as null and no action is
    // sent.
    if (m_target)
        OVSendAction(m_action, this);
}

void LVThumbnailSetControl::clickOk(QObject*)
{
    endWindow();
}

void LVThumbnailSetControl::clickCancel(QObject*)
{
    // The sheet's completion puts the thumbnails back.
    if (m_window && m_window->isVisible())
        m_window->done(QDialog::Rejected);
    m_isClose = true;
}

// Reached from the sheet's completion for each result except Accepted. Slideshows are matched by
// index, so their order must not change while the sheet is up; the two bounds cover a project that
// grew or shrank.
void LVThumbnailSetControl::restoreThumbnails()
{
    if (!m_slideshowManager)
        return;
    for (int i = 0; i < m_slideshowManager->getCount() && i < int(m_opened.size()); ++i) {
        CLVSlideshow* show = m_slideshowManager->getSlideshowByIndex(i);
        const KeptThumbnail& kept = m_opened[size_t(i)];
        // Colour slides share one id, so the id alone cannot say which colour it was; the kept
        // slide can.
        if (kept.id == LV_COLOR_RESOURCE_ID && kept.colour)
            show->setThumbnailForColorSlide(kept.colour);
        else
            show->setThumbnailID(kept.id.c_str());
        show->setThumbnailIsFixity(kept.fixed);
    }
    // The unsaved-changes mark stays: something else may have set it meanwhile.
    m_opened.clear();
    m_slideshowView->setNeedsDisplay(true);
    m_sourceView->setNeedsDisplay(true);
}

// Null means that nothing is chosen, and the callers test for it. A negative index, as set without
// a project, is stopped here.
CLVSlideshow* LVThumbnailSetControl::chosenSlideshow() const
{
    if (!m_slideshowManager || m_slideshowSelect < 0)
        return nullptr;
    return m_slideshowManager->getSlideshowByIndex(int(m_slideshowSelect));
}

QImage LVThumbnailSetControl::picture(const LVThumbnailSubject& subject, OVImageListView* view)
{
    // The callback may come after the list is gone, hence the QPointer. While the list lives, the
    // redraw makes it ask for the image again, and that request gets the finished picture.
    QPointer<OVImageListView> list(view);
    return LVThumbnailService::shared().request(subject, kPictureSize, view, [list](const QImage&) {
        if (list)
            list->setNeedsDisplay(true);
    });
}

int64_t LVThumbnailSetControl::OVILV_DataSource_SourceCount(OVImageListView* view)
{
    if (!m_slideshowManager)
        return 0;
    if (view == m_slideshowView)
        return m_slideshowManager->getCount();
    if (view == m_sourceView) {
        CLVSlideshow* show = chosenSlideshow();
        // A slideshow with an empty picture track still has one row, for the black picture: 5
        // slides give 5 rows, 0 slides give 1, and no slideshow gives 0.
        return show ? std::max(1, show->getSlideCountByTrackType(LV_TRACK_VIDEO)) : 0;
    }
    return 0;
}

QImage LVThumbnailSetControl::OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView* view)
{
    if (!m_slideshowManager)
        return QImage();
    CLVRcLibrary* library = m_slideshowManager->getResourceLibrary();
    if (view == m_slideshowView) {
        CLVSlideshow* show = m_slideshowManager->getSlideshowByIndex(int(index));
        if (!show)
            return QImage();
        const char* id = show->getThumbnailID();
        // A colour thumbnail has no picture of its own to look up by id, so its colour is read
        // from the slide.
        if (std::strcmp(id, LV_COLOR_RESOURCE_ID) == 0) {
            CLVColorSlide* colour = show->getThumbnailColorSlide();
            return colour ? picture(LVThumbnailSubject::color(colour->getColor()), view) : QImage();
        }
        return picture(LVThumbnailSubject::resource(library, id), view);
    }
    if (view == m_sourceView) {
        CLVSlideshow* show = chosenSlideshow();
        if (!show)
            return QImage();
        // Row 0 is the extra row that OVILV_DataSource_SourceCount adds for an empty track.
        if (show->getSlideCountByTrackType(LV_TRACK_VIDEO) == 0)
            return index == 0 ? picture(LVThumbnailSubject::resource(library, LV_BLACK_ID), view) : QImage();
        CLVSlide* slide = show->getSlideByIndex(int(index), LV_TRACK_VIDEO);
        if (!slide)
            return QImage();
        // The type test is what makes the cast to CLVColorSlide valid.
        if (slide->getType() == LV_RESOURCE_COLOR)
            return picture(LVThumbnailSubject::color(static_cast<CLVColorSlide*>(slide)->getColor()), view);
        return picture(LVThumbnailSubject::resource(library, slide->getID()), view);
    }
    return QImage();
}

std::optional<QString> LVThumbnailSetControl::OVILV_DataSource_SourceTitleAtIndex(int64_t index,
                                                                                 OVImageListView* view)
{
    if (view != m_slideshowView || !m_slideshowManager)
        return std::nullopt;
    CLVSlideshow* show = m_slideshowManager->getSlideshowByIndex(int(index));
    if (!show)
        return std::nullopt;
    return QString::fromUtf8(show->getName());
}

// Clicks and arrow keys both end here. False means the choice was refused because the chooser is
// closed or has no project.
std::optional<bool> LVThumbnailSetControl::OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView* view)
{
    if (m_isClose || !m_slideshowManager)
        return false;
    if (view == m_slideshowView) {
        // This changes just what the right list shows: the project's own selection and its unsaved
        // mark are left as they are.
        m_slideshowSelect = index;
        m_sourceView->setNeedsDisplay(true);
    } else if (view == m_sourceView) {
        CLVSlideshow* show = chosenSlideshow();
        if (!show)
            return true;
        if (show->getSlideCountByTrackType(LV_TRACK_VIDEO) > 0) {
            CLVSlide* slide = show->getSlideByIndex(int(index), LV_TRACK_VIDEO);
            if (slide) {
                if (slide->getType() == LV_RESOURCE_COLOR)
                    show->setThumbnailForColorSlide(static_cast<CLVColorSlide*>(slide));
                else
                    show->setThumbnailID(slide->getID());
                // The fixed flag marks a choice made by hand, as opposed to the automatic
                // thumbnail.
                show->setThumbnailIsFixity(true);
                m_slideshowView->setNeedsDisplay(true);
                m_slideshowManager->setNeedSave(true);
            }
        } else {
            // A changed choice is a change of the project: unmarked it would
            // be lost without a question on closing.
            const bool changed = show->getThumbnailIsFixity() || std::strcmp(show->getThumbnailID(), LV_BLACK_ID) != 0;
            // The comparison has to come before these two calls, which overwrite both values it
            // reads. A fixed "a" counts as a change; choosing the row again finds the black
            // picture, not fixed, and does not.
            show->setEmptythumbnail();
            show->setThumbnailIsFixity(false);
            m_slideshowView->setNeedsDisplay(true);
            if (changed)
                m_slideshowManager->setNeedSave(true);
        }
    }
    return true;
}

// No slide selection is stored: the mark on the right is worked out from the slideshow's
// thumbnail, so it follows a change to the model.
std::optional<bool> LVThumbnailSetControl::OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView* view)
{
    if (!m_slideshowManager)
        return false;
    if (view == m_slideshowView)
        return index == m_slideshowSelect;
    if (view != m_sourceView)
        return false;
    CLVSlideshow* show = chosenSlideshow();
    if (!show)
        return false;
    // A thumbnail still fixed on a slide that has gone leaves the row unmarked, until choosing it
    // clears the flag.
    if (show->getSlideCountByTrackType(LV_TRACK_VIDEO) == 0)
        return index == 0 && !show->getThumbnailIsFixity();
    CLVSlide* slide = show->getSlideByIndex(int(index), LV_TRACK_VIDEO);
    if (!slide || !slide->getID())
        return false;
    if (std::strcmp(slide->getID(), show->getThumbnailID()) != 0)
        return false;
    // Equal ids do not tell two colour slides apart, so the slide itself is compared.
    if (slide->getType() == LV_RESOURCE_COLOR)
        return static_cast<CLVSlide*>(show->getThumbnailColorSlide()) == slide;
    return true;
}

std::optional<bool> LVThumbnailSetControl::OVILV_Delegate_DoubleClick(int64_t, OVImageListView*)
{
    endWindow();
    return true;
}

std::optional<bool> LVThumbnailSetControl::OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step,
                                                                                       OVImageListView* view)
{
    if (m_isClose || !m_slideshowManager || (view != m_slideshowView && view != m_sourceView))
        return false;
    // The count includes the extra row of an empty track, so the keys can choose that row as well.
    const int64_t count = OVILV_DataSource_SourceCount(view);
    int64_t current = -1;
    for (int64_t i = 0; i < count && current < 0; ++i)
        if (OVILV_Delegate_IsSelectItem(i, view).value_or(false))
            current = i;
    // With nothing marked, either direction starts at the first item. With 5 slides, item 3 and a
    // step of 3 give 6, which is past the end, so the choice stays.
    const int64_t next = current < 0 ? 0 : current + step;
    // Taken either way: a key the list passes on scrolls its view instead.
    if (next < 0 || next >= count || next == current)
        return true;
    OVILV_Delegate_SingleSelectItem(next, view);
    view->moveScrollToShowItem(next, 0);
    return true;
}
