/*
 * Builds the editor pane and routes its buttons and the main window's calls to the storyboard or
 * the timeline. m_curShowSubView decides which: clickChangeShow flips it and connects or
 * disconnects the preview, and updateShow then brings the stack, the zoom buttons and the switch's
 * title in line with it. Colour slides go from a queued click through askColor to the shown
 * editor's insert. A music observer on the slideshow manager reloads the selected show when its
 * clips have been measured, and is removed on destruction.
 */
#include "LVTimeAxisEditorControl.h"

#include "ILVMainControl.h"
#include "LVAudioEditControl.h"
#include "LVEditorHost.h"
#include "LVButtonTitle.h"
#include "LVFocusRing.h"
#include "LVSlideEdits.h"
#include "LVPhotoEditorAdapter.h"
#include "LVSceneControl.h"
#include "LVTimeLineControl.h"
#include "LVView.h"
#include "OVSceneView.h"

#include "CLVSlideshowManager.h"

#include <OVUI/OVMainThread.h>

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

LVTimeAxisEditorControl::LVTimeAxisEditorControl(ILVMainControl* mainControl, QObject* parent)
    : QObject(parent), m_mainControl(mainControl)
{
    // The clip dialog comes first because both editors are handed it. m_imageEditCtrl is still
    // null at this point; setPhotoEditor below gives the editors their photo editor.
    m_audioEditControl = new LVAudioEditControl(mainControl ? mainControl->m_wndMainWindow() : nullptr);
    m_lvSeceneControl = new LVSceneControl(mainControl, m_imageEditCtrl, m_audioEditControl, this);
    m_lvTimeLineControl = new LVTimeLineControl(mainControl, m_imageEditCtrl, m_audioEditControl, this);
    // One photo editor window, lent to both editors; it is built on its first start.
    m_ownPhotoEditor = std::make_unique<LVPhotoEditorAdapter>();
    setPhotoEditor(m_ownPhotoEditor.get());
    // The pane takes in both editors' views, and updateShow uses the stack and buttons made here,
    // so this order matters.
    buildPane();
    updateShow();
    // The model brings music clips to their songs' measures as they land;
    // the pane only shows the show afresh.
    m_observedManager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    // Registered last, so that a callback finds the pane complete. The manager is kept as a plain
    // pointer and must still exist when the destructor unregisters.
    if (m_observedManager)
        m_musicObserver = m_observedManager->addMusicObserver([this](CLVSlideshow* show) { showMeasuredMusic(show); });
}

void LVTimeAxisEditorControl::showMeasuredMusic(CLVSlideshow* show)
{
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    if (!manager || show != manager->getSlideshowByIndex(manager->getSelect()))
        return;
    // As after the shown editor's own edits: the timeline's play line keeps following.
    LVEditorHost host(m_mainControl, this, [this] {
        if (m_curShowSubView != 0)
            m_lvTimeLineControl->setPreviewTargetAndAction();
    });
    host.afterEdit(show, {.reload = true});
    refresh();
}

LVTimeAxisEditorControl::~LVTimeAxisEditorControl()
{
    // Unregistered first, so that no measure can call into an object whose editors are already
    // gone.
    if (m_observedManager)
        m_observedManager->removeMusicObserver(m_musicObserver);
    // The editors' views live in the pane; the controllers go with this object.
    delete m_lvSeceneControl;
    m_lvSeceneControl = nullptr;
    delete m_lvTimeLineControl;
    m_lvTimeLineControl = nullptr;
    // The dialog goes after the editors that were given it. The pane's own photo editor is a
    // member and goes later still, once this body has run.
    delete m_audioEditControl;
    // A pane placed in a parent widget belongs to that parent. m_view is a QPointer, so it reads
    // null if the parent has already deleted it.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void LVTimeAxisEditorControl::buildPane()
{
    auto* pane = new LVView;
    pane->setObjectName("LVTimeAxisEditorView");
    pane->setBackColor(QColor(34, 34, 34));
    pane->setLVViewType(LVView::kTypeSolid);
    m_view = pane;

    auto* bar = new LVView(pane);
    bar->setFixedHeight(33);
    bar->setStartGradentColor(QColor(60, 60, 60));
    bar->setEndGradentColor(QColor(40, 40, 40));
    bar->setLVViewType(LVView::kTypeGradient);
    const QColor grey(155, 155, 155);
    auto button = [bar, grey](const QString& title) {
        auto* b = new QPushButton(title, bar);
        b->setFlat(true);
        b->setFixedHeight(25);
        // A flat button's title stands on the bar (its light end is the worst case).
        QPalette behind = b->palette();
        behind.setColor(QPalette::Window, QColor(60, 60, 60));
        b->setPalette(behind);
        setButtonColor(b, grey, true);
        // Flat on the dark bar, it draws no focus of its own: the shared ring goes round it.
        LVShowFocusRing(b, b);
        return b;
    };
    m_btnAddColorSlide = button(tr("Add Colour Slide"));
    m_btnchangeTimeAndScene = button(tr("Timeline"));
    m_btnEdit = button(tr("Edit"));
    m_buttonZoomIn = button(tr("Zoom In"));
    m_buttonZoomOut = button(tr("Zoom Out"));
    // The accessible name copies the title as it is now, so updateShow has to repeat this when the
    // switch button's title changes. The cast holds for push buttons alone.
    const auto name = [](QWidget* w, const char* objectName) {
        w->setObjectName(QString::fromLatin1(objectName));
        w->setAccessibleName(static_cast<QPushButton*>(w)->text());
    };
    name(m_btnAddColorSlide, "LVAddColourSlideButton");
    name(m_btnchangeTimeAndScene, "LVStoryboardTimelineButton");
    name(m_btnEdit, "LVEditSlideButton");
    name(m_buttonZoomIn, "LVTimeLineZoomInButton");
    name(m_buttonZoomOut, "LVTimeLineZoomOutButton");
    connect(m_btnAddColorSlide, &QPushButton::clicked, this, [this] { clickAddSlide(); });
    connect(m_btnchangeTimeAndScene, &QPushButton::clicked, this, [this] { clickChangeShow(); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { clickEdit(); });
    connect(m_buttonZoomIn, &QPushButton::clicked, this, [this] { clickZoomIn(); });
    connect(m_buttonZoomOut, &QPushButton::clicked, this, [this] { clickZoomOut(); });
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    row->addWidget(m_btnAddColorSlide);
    row->addWidget(m_btnchangeTimeAndScene);
    row->addWidget(m_btnEdit);
    row->addStretch(1);
    row->addWidget(m_buttonZoomOut);
    row->addWidget(m_buttonZoomIn);

    // Page 0 is the storyboard and page 1 the timeline; updateShow selects pages by these
    // positions.
    m_stack = new QStackedWidget(pane);
    m_stack->addWidget(m_lvSeceneControl->m_viewScene());
    m_stack->addWidget(m_lvTimeLineControl->m_viewTimeLine());

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_stack, 1);
}

QWidget* LVTimeAxisEditorControl::m_viewTimeAxisEditor() const
{
    return m_view;
}

void LVTimeAxisEditorControl::setPhotoEditor(ILVPhotoEditor* editor)
{
    // Just the pointer is swapped. m_ownPhotoEditor stays alive, and a lent editor has to outlive
    // its use here.
    m_imageEditCtrl = editor;
    m_lvSeceneControl->setPhotoEditor(editor);
    m_lvTimeLineControl->setPhotoEditor(editor);
}

void LVTimeAxisEditorControl::updateShow()
{
    const bool timeline = m_curShowSubView != 0;
    m_stack->setCurrentIndex(timeline ? 1 : 0);
    m_buttonZoomIn->setVisible(timeline);
    m_buttonZoomOut->setVisible(timeline);
    m_btnchangeTimeAndScene->setText(timeline ? tr("Storyboard") : tr("Timeline"));
    m_btnchangeTimeAndScene->setAccessibleName(m_btnchangeTimeAndScene->text());
    refresh();
}

void LVTimeAxisEditorControl::refresh()
{
    // The hidden editor is not refreshed; it catches up through updateShow when it is switched in.
    if (m_curShowSubView == 0)
        m_lvSeceneControl->refresh();
    else
        m_lvTimeLineControl->refresh();
}

void LVTimeAxisEditorControl::clearSelect()
{
    // Both are cleared, the hidden one included, so a switch does not bring back an old selection.
    m_lvSeceneControl->clearSelect();
    m_lvTimeLineControl->clearSelect();
}

bool LVTimeAxisEditorControl::isSelectItem() const
{
    return m_curShowSubView == 0 ? m_lvSeceneControl->isSelect() : m_lvTimeLineControl->isSelect();
}

void LVTimeAxisEditorControl::editSlide()
{
    if (m_curShowSubView == 0)
        m_lvSeceneControl->editSelectItem();
    else
        m_lvTimeLineControl->editSelectItem();
}

QObject* LVTimeAxisEditorControl::getTimeLineControl() const
{
    return m_lvTimeLineControl;
}

LVPlayAction LVTimeAxisEditorControl::getPlayAction() const
{
    return m_lvTimeLineControl->getRecvProcessSEL();
}

void LVTimeAxisEditorControl::clickAddSlide()
{
    // The modal panel starts after the click has been handled.
    OVPerformOnMainThread(this, [this] { addColorSlide(); });
}

void LVTimeAxisEditorControl::clickEdit()
{
    OVPerformOnMainThread(this, [this] { editSlide(); });
}

void LVTimeAxisEditorControl::clickChangeShow()
{
    ILVPreview* preview = m_mainControl ? m_mainControl->m_lvPreviewControl() : nullptr;
    // Target and action are cleared or set as a pair, since the action is the timeline's own
    // report and belongs with that target. The flag changes before updateShow, which reads it.
    if (m_curShowSubView != 0) {
        if (preview) {
            preview->setTarget(nullptr);
            preview->setAction({});
        }
        m_curShowSubView = 0;
    } else {
        m_curShowSubView = 1;
        if (preview) {
            preview->setTarget(m_lvTimeLineControl);
            preview->setAction(m_lvTimeLineControl->getRecvProcessSEL());
        }
    }
    updateShow();
}

int64_t LVTimeAxisEditorControl::zoomInUnit(int64_t u)
{
    // Steps are 100 up to and including 1000 and 500 above it: 1500 gives 1000, then 900. 100
    // would give 0 and is held at 100.
    const int64_t next = u <= 1000 ? u - 100 : u - 500;
    return next > 99 ? next : 100;
}

std::optional<int64_t> LVTimeAxisEditorControl::zoomOutUnit(int64_t u)
{
    // The mirror of zoomInUnit: 1000 takes the large step here, so 900, 1000 and 1500 are walked
    // in both directions. 5500 gives 6000; from 6000 the next would be 6500, which is refused.
    const int64_t next = u <= 99 ? 100 : (u <= 999 ? u + 100 : u + 500);
    if (next > 6000)
        return std::nullopt;
    return next;
}

int64_t LVTimeAxisEditorControl::zoomInPixel(int64_t p)
{
    // 150 gives 100, then 90; 10 would give 0 and is held at 10.
    const int64_t next = p <= 100 ? p - 10 : p - 50;
    return next > 9 ? next : 10;
}

std::optional<int64_t> LVTimeAxisEditorControl::zoomOutPixel(int64_t p)
{
    // 90 gives 100, then 150; 600 would give 650 and is refused. A value under 10 is lifted to 10.
    const int64_t next = p <= 9 ? 10 : (p <= 99 ? p + 10 : p + 50);
    if (next > 600)
        return std::nullopt;
    return next;
}

void LVTimeAxisEditorControl::clickZoomIn()
{
    m_lvTimeLineControl->setUnitTime(LVTime(zoomInUnit(m_lvTimeLineControl->getUnitTime().getTime())));
    m_lvTimeLineControl->setPixcelTime(LVTime(zoomInPixel(m_lvTimeLineControl->getPixelTime().getTime())));
    m_lvTimeLineControl->refresh();
}

void LVTimeAxisEditorControl::clickZoomOut()
{
    // The two limits are tested apart, so one value can still grow after the other has reached its
    // end.
    if (const auto u = zoomOutUnit(m_lvTimeLineControl->getUnitTime().getTime()))
        m_lvTimeLineControl->setUnitTime(LVTime(*u));
    if (const auto p = zoomOutPixel(m_lvTimeLineControl->getPixelTime().getTime()))
        m_lvTimeLineControl->setPixcelTime(LVTime(*p));
    m_lvTimeLineControl->refresh();
}

std::optional<QColor> LVTimeAxisEditorControl::askColor()
{
    QColorDialog panel(Qt::white, m_view ? m_view->window() : nullptr);
    panel.setObjectName(QStringLiteral("LVColourSlidePanel"));
    panel.setWindowTitle(tr("Colour Slide"));
    panel.setAccessibleName(panel.windowTitle());
    // An invalid colour counts as cancelled even when the panel was accepted.
    if (panel.exec() != QDialog::Accepted || !panel.selectedColor().isValid())
        return std::nullopt;
    return panel.selectedColor();
}

void LVTimeAxisEditorControl::addColorSlide()
{
    const std::optional<QColor> colour = askColor();
    if (colour)
        insertColorSlide(*colour);
}

bool LVTimeAxisEditorControl::insertColorSlide(const QColor& colour)
{
    // The editor on show makes the edit and its after-edit step (the
    // timeline's reload makes the preview report to it again).
    const bool inserted = m_curShowSubView == 0 ? m_lvSeceneControl->insertColour(colour)
                                                : m_lvTimeLineControl->insertColour(colour);
    if (inserted)
        refresh();
    return inserted;
}
