/*
 * Runs a photo editing window on a list of orders held in the caller's context: a tool appends an
 * order, and the shown picture is rendered again from an untouched copy. begin() takes picture and
 * context and shows the window, which is built on first use and then reused; windowShouldClose()
 * ends the session. Two marks into the list steer undoing: m_oldOrderCount is the length to return
 * to when changes are refused on closing, m_tempOrderCount the length rotateReset() returns to.
 */
#include "RetouvoCtrl.h"

#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "Retouvo.h"
#include "RetouvoCustomView.h"
#include "RetouvoEffectList.h"
#include "RetouvoScroller.h"
#include "RetouvoStrip.h"

#include <LVButtonTitle.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVSheet.h>

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <OVBmpEffectCatalogue.h>
#include <OVBmpEffectTypes.h>

#include <cmath>

namespace {

QString text(const char* key) { return QString::fromUtf8(OVLocalizedString(key)); }

// The window: Escape and the close button both run the controller's closing steps.
class RetouvoWindow : public QDialog {
public:
    explicit RetouvoWindow(RetouvoCtrl* ctrl) : m_ctrl(ctrl) {}
    // The base reject() is not called: windowShouldClose() itself ends the dialog with done(0).
    void reject() override { m_ctrl->windowShouldClose(); }
    void closeEvent(QCloseEvent* event) override
    {
        // Runs before the base handler, because QDialog::closeEvent() calls reject() on a dialog
        // that is still visible; here it finds the window hidden already and accepts the event.
        m_ctrl->windowShouldClose();
        QDialog::closeEvent(event);
    }

private:
    RetouvoCtrl* m_ctrl;
};

} // namespace

// The effect objects live as long as the controller and are released in the destructor. Slots are
// one ahead of the catalogue, so slot 3 holds effect 2.
RetouvoCtrl::RetouvoCtrl()
{
    // Slot 0 ("None") asks for the id past the catalogue and holds nothing.
    for (int slot = 0; slot < kEffectSlots; ++slot)
        m_bmpEffectList[slot] = OVCreateBmpEffectByIndex(slot == 0 ? OVBmpEffectNone : slot - 1);
}

RetouvoCtrl::~RetouvoCtrl()
{
    // The canvas and the caption view hold this controller as their delegate, so the window goes
    // first, while the controller's members still exist. If no window was built the pointer is
    // null and the delete does nothing.
    delete m_window.data();
    for (COVBmpEffect*& effect : m_bmpEffectList)
        OVReleaseBmpEffect(effect);
}

// Called by begin() when there is no window yet. Since later sessions reuse the widgets, state
// added here that must not carry over to the next picture also needs a line in resetTools().
void RetouvoCtrl::loadWindow()
{
    auto* window = new RetouvoWindow(this);
    window->setObjectName(QStringLiteral("RetouvoWindow"));
    window->setWindowTitle(QStringLiteral("Photo editor"));
    window->setAccessibleName(window->windowTitle());
    // Modality only takes effect when the window is shown, and begin() shows it before the loop runs.
    window->setWindowModality(Qt::ApplicationModal);
    window->resize(960, 720);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new RetouvoCustomView(window);
    m_content->setViewType(1);
    m_content->setBackColor(retouvoStripBack());
    outer->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The main strip: 49 points above the canvas. The tools' strips join it here.
    m_mainMenuView = new QWidget(m_content);
    m_mainMenuView->setFixedHeight(49);
    auto* strip = new QHBoxLayout(m_mainMenuView);
    strip->setContentsMargins(12, 8, 12, 8);
    const auto button = [&](const QString& title, const char* name) {
        return retouvoStripButton(m_mainMenuView, strip, title, name);
    };
    connect(button(QStringLiteral("Crop"), "RetouvoCropButton"), &QPushButton::clicked, this,
            [this] { setImageCrop(); });
    connect(button(QStringLiteral("Rotate"), "RetouvoRotateButton"), &QPushButton::clicked, this,
            [this] { loadRotateView(); });
    connect(button(QStringLiteral("Text"), "RetouvoTextButton"), &QPushButton::clicked, this,
            [this] { setImageText(); });
    connect(button(QStringLiteral("Effects"), "RetouvoEffectsButton"), &QPushButton::clicked, this,
            [this] { setImageEffect(); });
    // The stretch takes up the spare width, so Save, added after it, sits at the right end.
    strip->addStretch();
    m_saveBtn = button(QStringLiteral("Save"), "RetouvoSaveButton");
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { saveImageContext(); });
    column->addWidget(m_mainMenuView);

    // The tool strips take the main strip's place while their tool is open.
    const auto toolStrip = [&](QHBoxLayout*& row) {
        auto* w = new QWidget(m_content);
        // This is the main strip's height, and a box layout gives hidden widgets no room, so
        // swapping strips leaves the canvas where it is.
        w->setFixedHeight(49);
        row = new QHBoxLayout(w);
        row->setContentsMargins(12, 8, 12, 8);
        w->hide();
        column->addWidget(w);
        return w;
    };
    const auto stripButton = retouvoStripButton;
    QHBoxLayout* cropRow = nullptr;
    m_cropView = toolStrip(cropRow);
    const char* const cropFieldNames[4] = {"RetouvoCropX", "RetouvoCropY", "RetouvoCropWidth", "RetouvoCropHeight"};
    for (int i = 0; i < 4; ++i) {
        const QString title = QStringList{"X", "Y", "Width", "Height"}[i];
        retouvoStripLabel(m_cropView, cropRow, title);
        // These labels are also read back: cropClickOk() takes the width and height from the text
        // of fields 2 and 3 to decide whether there is anything to crop.
        m_cropFields[i] = retouvoStripLabel(m_cropView, cropRow, QStringLiteral("0"));
        m_cropFields[i]->setMinimumWidth(48);
        retouvoName(m_cropFields[i], cropFieldNames[i], title);
    }
    cropRow->addStretch();
    connect(stripButton(m_cropView, cropRow, QStringLiteral("Cancel"), "RetouvoCropCancelButton"),
            &QPushButton::clicked, this, [this] { cropClickCancel(); });
    connect(stripButton(m_cropView, cropRow, QStringLiteral("OK"), "RetouvoCropOkButton"), &QPushButton::clicked,
            this, [this] { cropClickOk(); });

    QHBoxLayout* rotateRow = nullptr;
    m_rotateView = toolStrip(rotateRow);
    const QStringList turns{"Turn right", "Turn left", "Flip across", "Flip upside down"};
    const char* const turnNames[4] = {"RetouvoTurnRightButton", "RetouvoTurnLeftButton", "RetouvoFlipAcrossButton",
                                      "RetouvoFlipUpsideDownButton"};
    for (int tag = 0; tag < 4; ++tag) {
        QPushButton* b = stripButton(m_rotateView, rotateRow, turns[tag], turnNames[tag]);
        b->setProperty("tag", tag);
        // The tag is the button's place in the row: 0 and 1 turn, 2 and 3 flip. The two handlers
        // test the same numbers, so reordering the titles means changing them too.
        connect(b, &QPushButton::clicked, this, [this, tag] { tag < 2 ? setImagerotate(tag) : setImageFlip(tag); });
    }
    rotateRow->addStretch();
    m_rotateResetBtn = stripButton(m_rotateView, rotateRow, QStringLiteral("Reset"), "RetouvoRotateResetButton");
    connect(m_rotateResetBtn, &QPushButton::clicked, this, [this] { rotateReset(); });
    connect(stripButton(m_rotateView, rotateRow, QStringLiteral("OK"), "RetouvoRotateOkButton"),
            &QPushButton::clicked, this, [this] { rotateOk(); });

    QHBoxLayout* textRow = nullptr;
    m_textView = toolStrip(textRow);
    buildTextStrip(m_textView, textRow);
    QHBoxLayout* effectRow = nullptr;
    m_effectView = toolStrip(effectRow);
    buildEffectStrip(m_effectView, effectRow);

    m_scrollView = new QScrollArea(m_content);
    m_scrollView->setFrameStyle(QFrame::NoFrame);
    m_scrollView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The frame round the canvas is no Tab stop: it shows nothing and takes no keys.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    auto* horizontal = new RetouvoScroller(Qt::Horizontal);
    auto* vertical = new RetouvoScroller(Qt::Vertical);
    horizontal->setScrollerColor(QColor(70, 70, 70));
    vertical->setScrollerColor(QColor(70, 70, 70));
    // The scroll area takes ownership of both bars and deletes the stock ones they replace.
    m_scrollView->setHorizontalScrollBar(horizontal);
    m_scrollView->setVerticalScrollBar(vertical);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editView = new RetouvoView;
    retouvoName(m_editView, "RetouvoCanvas", QStringLiteral("Picture"));
    m_editView->setDelegate(this);
    // setWidget() makes the canvas a child of the scroll area, which is why it is created without
    // a parent.
    m_scrollView->setWidget(m_editView);
    // The text field and the caption preview lie on the canvas.
    m_textField = new QLineEdit(m_editView);
    retouvoName(m_textField, "RetouvoTextField", QStringLiteral("Caption"));
    m_textField->setFrame(false);
    m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textField->setAttribute(Qt::WA_MacShowFocusRect, false);
    {
        QPalette p = m_textField->palette();
        // A transparent base lets the picture show through behind the caption being typed.
        p.setColor(QPalette::Base, Qt::transparent);
        m_textField->setPalette(p);
    }
    connect(m_textField, &QLineEdit::returnPressed, this, [this] { refreshTextField(); });
    m_textField->hide();
    m_editView->installEventFilter(this);
    m_moveTextView = new OVImageView(m_editView);
    retouvoName(m_moveTextView, "RetouvoCaptionView", QStringLiteral("Caption"));
    m_moveTextView->setDelegate(this);
    m_moveTextView->hide();
    m_defaultFamily = QStringLiteral("DejaVu Sans");
    setFieldColor(m_textColor);
    setFieldFont(m_defaultFamily, m_defaultPoints, 0);
    m_fieldFrame = COVRectEx(0, 0, 20, 21);
    // Stretch 1 gives the canvas the height the strips leave. The effect list gets the same factor
    // below, so it fills the same space when the two are swapped.
    column->addWidget(m_scrollView, 1);
    // The effect list takes the canvas's place while the panel is open.
    m_imageListView = std::make_unique<RetouvoEffectList>(this, m_content);
    retouvoName(m_imageListView->view(), "RetouvoEffectList", QStringLiteral("Effect list"));
    // Return and Space on the list apply the chosen effect, as the strip's OK does.
    m_imageListView->view()->installEventFilter(this);
    effectList()->hide();
    column->addWidget(effectList(), 1);
    m_window = window;
    m_saveBtn->setEnabled(false);
    m_rotateResetBtn->setEnabled(false);
    m_editView->setIsExitCropRect(-1);
}

// Opens a session and returns at once; startWithCGImage() adds the blocking loop. A null context
// gives false before anything is changed.
bool RetouvoCtrl::begin(const QImage& picture, CRetouvoContext* context, double pictureScale)
{
    if (!context)
        return false;
    // Both marks start at the present length, so orders already in the context count as kept: with
    // 3 on opening and 5 on closing, a refusal removes 2.
    m_oldOrderCount = m_tempOrderCount = context->getOrderCount();
    m_imageEditCtx = context;
    // Zero or a negative scale becomes 1, because the crop and order code divides by it.
    m_pictureScale = pictureScale > 0 ? pictureScale : 1.0;
    if (!m_window)
        loadWindow();
    m_window->show();
    // A window just shown may still have layout work pending. Activating the outer and then the
    // inner layout gives m_scrollView its real size before scaleFor() measures it.
    m_window->layout()->activate();
    m_content->layout()->activate();
    const QSize view = m_scrollView->size();
    m_imageScaling = RetouvoViewLayout::scaleFor(COVSizeEx(picture.width(), picture.height()),
                                                 COVSizeEx(view.width(), view.height()));
    // A deep copy, so the base for later renderings shares no pixels with the caller's image.
    m_invariantImage = picture.copy();
    if (context->getOrderCount() > 0)
        setReturnImage();
    else
        m_drawImage = m_invariantImage;
    showStrip(m_mainMenuView);
    m_editView->resetFrame();
    m_editView->update();
    return true;
}

void RetouvoCtrl::startWithCGImage(const QImage& picture, CRetouvoContext* context, double pictureScale)
{
    if (!begin(picture, context, pictureScale))
        return;
    // Blocks until windowShouldClose() calls done(0).
    m_window->exec();
}

// Replays the whole order list on m_invariantImage instead of adding to the last result. That is
// what makes undoing simple: drop orders from the end of the list, then call this.
void RetouvoCtrl::setReturnImage()
{
    m_drawImage = Retouvo_CreateImageByContext(m_invariantImage, m_imageEditCtx, nullptr, m_pictureScale);
    if (m_editView) {
        m_editView->resetFrame();
        m_editView->update();
    }
}

bool RetouvoCtrl::saveEnabled() const
{
    return m_saveBtn && m_saveBtn->isEnabled();
}

// Moves the temporary mark to the end of the list, so a later rotateReset() cannot remove what was
// accepted here. Save is enabled for a list that is not empty, including orders from before this
// session.
void RetouvoCtrl::noteAcceptedAction()
{
    if (!m_imageEditCtx)
        return;
    m_tempOrderCount = m_imageEditCtx->getOrderCount();
    m_saveBtn->setEnabled(m_tempOrderCount != 0);
}

void RetouvoCtrl::removeDisabledTextOrders()
{
    // Goes from the end, because a deletion shifts the orders behind it: removing index 4 leaves 0
    // to 3, still to be visited, in place.
    for (int i = m_imageEditCtx->getOrderCount() - 1; i >= 0; --i) {
        const CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(i);
        if (order && order->getType() == ImageEditOrderText && !order->getAble())
            m_imageEditCtx->deleteOrderByIndex(i);
    }
}

// Keeps the present orders without closing the window: with the mark moved, a refusal on closing
// removes just what is added from now on. Disabled texts are deleted before counting, or the mark
// would include them.
void RetouvoCtrl::saveImageContext()
{
    if (!m_imageEditCtx)
        return;
    removeDisabledTextOrders();
    m_oldOrderCount = m_imageEditCtx->getOrderCount();
    m_saveBtn->setEnabled(false);
}

// OK is listed first, and windowShouldClose() takes the answer 0 as keeping the changes and other
// answers as dropping them.
int RetouvoCtrl::askToKeepChanges()
{
    return OVRunAlert(m_window, text("OV_IMAGE_EDIT_SAVE_TITLE"), text("OV_IMAGE_EDIT_SAVE_Content"),
                      {text("LV_C_OK"), text("LV_C_CANCEL")}, 1);
}

// Reached from both Escape and the close button. m_closing turns nested calls, such as one caused
// by ending the dialog below, into a plain true, so the question and the clean-up run once.
bool RetouvoCtrl::windowShouldClose()
{
    if (m_closing)
        return true;
    m_closing = true;
    if (m_imageEditCtx) {
        // Whether to ask depends on the Save button alone; when it is greyed the list keeps its
        // present length.
        if (saveEnabled()) {
            if (askToKeepChanges() == 0) {
                removeDisabledTextOrders();
                m_oldOrderCount = m_imageEditCtx->getOrderCount();
            } else {
                // The list can also be no longer than the mark, when orders were deleted; then
                // nothing is popped.
                const int added = m_imageEditCtx->getOrderCount() - m_oldOrderCount;
                if (added > 0)
                    m_imageEditCtx->pop_upOrderByCount(added);
            }
        }
        // A text being changed or deleted comes back when its change was not kept.
        for (int i = 0; i < m_imageEditCtx->getOrderCount(); ++i)
            if (CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(i);
                order && order->getType() == ImageEditOrderText && !order->getAble())
                order->setAble(true);
    }
    // Has to follow the question above, since it greys the Save button that saveEnabled() reads.
    resetTools();
    // The context is let go, not deleted. From here the handlers that test this pointer return at
    // once, until begin() sets it again.
    m_imageEditCtx = nullptr;
    if (m_window) {
        m_window->done(0);
        m_window->hide();
    }
    m_closing = false;
    return true;
}

// Brings the reused window back to its starting state. Before loadWindow() has run there is no
// canvas and none of the other widgets, hence the early return. The main strip is left alone here;
// begin() shows it for the next picture.
void RetouvoCtrl::resetTools()
{
    m_isDraw = false;
    if (!m_editView)
        return;
    m_cropView->hide();
    m_rotateView->hide();
    m_textView->hide();
    m_effectView->hide();
    effectList()->hide();
    // The effect list may have been in the canvas's place, so hiding the one goes with showing the
    // other.
    m_scrollView->show();
    m_rotateResetBtn->setEnabled(false);
    m_editView->show();
    m_editView->setIsCrop(false);
    m_editView->setMouseDrag(false);
    m_editView->setIsText(false);
    m_editView->setRectIsMove(false);
    m_editView->setIsDrawRect(false);
    m_editView->setIsExitTrackArea(true);
    m_editView->removeTextTrackArea();
    m_editView->removeTrackArea();
    m_editView->removeCropTrackArea();
    m_editView->setIsExitCropRect(-1);
    m_selectIndex = -1;
    m_bmpEffectInfo = nullptr;
    releaseEffectInfo();
    m_textColor = QColor(15, 15, 19);
    setFieldColor(m_textColor);
    // Same font and field frame as in loadWindow(), so a second picture starts like the first.
    setFieldFont(m_defaultFamily, m_defaultPoints, 0);
    m_fieldFrame = COVRectEx(0, 0, 20, 21);
    m_textField->clear();
    m_textField->hide();
    m_fontSize->setCurrentText(QStringLiteral("18"));
    m_fontName->setCurrentText(m_defaultFamily);
    m_moveTextView->hide();
    m_editIndex = -1;
    m_fontStyleBoldBtn->setChecked(false);
    m_fontStyleItalicBtn->setChecked(false);
    m_fontStyleBoldBtn->setEnabled(false);
    m_fontStyleItalicBtn->setEnabled(false);
    m_deleteTextBtn->setEnabled(false);
    m_saveBtn->setEnabled(false);
}

// The viewport is measured, not the scroll area, so room taken by scroll bars is left out. Before
// the window exists the result is -1 by -1, the size of a default QSize.
COVRectEx RetouvoCtrl::getScrollViewRect()
{
    const QSize v = m_scrollView ? m_scrollView->viewport()->size() : QSize();
    return COVRectEx(0, 0, v.width(), v.height());
}

// The policy is forced on or off, never as needed, so the caller decides. A bar that is on takes
// room from the viewport, which changes what getScrollViewRect() returns.
void RetouvoCtrl::setHasHorizontalScroll(bool on)
{
    m_scrollView->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollView->update();
}

void RetouvoCtrl::setHasVerticalScroll(bool on)
{
    m_scrollView->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollView->update();
}

// ---- crop, rotate and flip ---------------------------------------------------------------

void RetouvoCtrl::showStrip(QWidget* strip)
{
    // One strip at most stays visible; null matches none of them and hides all five.
    for (QWidget* s : {m_mainMenuView, m_cropView, m_rotateView, m_textView, m_effectView})
        s->setVisible(s == strip);
    // A focus left on the strip just hidden moves to the new strip's first control, where the keys can be seen.
    QWidget* focus = m_window ? m_window->focusWidget() : nullptr;
    // focusWidget() can still name a control on a strip that has just been hidden, hence the
    // visibility test. With no focus widget at all the search below runs too.
    if (!strip || (focus && focus->isVisible()))
        return;
    for (QWidget* w : strip->findChildren<QWidget*>()) {
        // A child counts as visible only while its window is shown, so begin() shows the window
        // before it calls this. Children come in creation order, which on these strips runs from
        // left to right.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Has to run before setReturnImage(): the size stored is that of the picture the order will be
// applied to, and m_drawImage still holds that one. With a scale of 0.5, a shown width of 1000 is
// stored as 2000. Callers set the order up fully first and do not touch it afterwards.
void RetouvoCtrl::appendOrder(CRetouvoOrder* order)
{
    // Orders speak of the whole picture: the shown one is pictureScale of it.
    order->saveImageSize(COVSizeEx(m_drawImage.width() / m_pictureScale, m_drawImage.height() / m_pictureScale));
    m_imageEditCtx->push_backOrder(order);
}

QStringList RetouvoCtrl::cropFields() const
{
    QStringList out;
    for (QLabel* l : m_cropFields)
        out << (l ? l->text() : QString());
    return out;
}

bool RetouvoCtrl::rotateResetEnabled() const
{
    return m_rotateResetBtn && m_rotateResetBtn->isEnabled();
}

// The canvas reports in pixels of the picture it was handed; the fields show
// the photo's own pixels, the units the crop order stores.
void RetouvoCtrl::setCropRectInfo(const COVRectEx& r)
{
    const double p = m_pictureScale;
    const double values[4] = {r.x / p, r.y / p, r.w / p, r.h / p};
    // Fractions are cut off, not rounded: a width of 0.4 at scale 0.5 is 0.8 and shows as 0, which
    // cropClickOk() treats as nothing to crop.
    for (int i = 0; i < 4; ++i)
        m_cropFields[i]->setText(QString::number(qint64(std::trunc(values[i]))));
}

// Turns the canvas rectangle into the photo's own pixels in two steps, first out of the canvas
// zoom and then out of the picture scale. With the picture drawn from x 10, zoom 0.5 and picture
// scale 0.25, a crop edge at 110 becomes (110 - 10) / 0.5 = 200 and then 200 / 0.25 = 800.
COVRectEx RetouvoCtrl::cropRectInPicture() const
{
    const COVRectEx c = m_editView->cropRect();
    const COVRectEx d = m_editView->getDrawImageRect();
    const double s = m_imageScaling;
    // The canvas can overshoot the picture by a fraction of a pixel: keep inside it.
    const COVRectEx r = RetouvoViewLayout::clampToPicture(
        COVRectEx((c.x - d.x) / s, (c.y - d.y) / s, c.w / s, c.h / s),
        COVRectEx(0, 0, m_drawImage.width(), m_drawImage.height()));
    // Divided after the clamp, because the clamp's limits are the size of m_drawImage, in shown
    // pixels.
    const double p = m_pictureScale;
    return COVRectEx(r.x / p, r.y / p, r.w / p, r.h / p);
}

// Starts with an empty rectangle and zeroed fields, so pressing OK without drawing anything finds
// 0 by 0 and adds no order.
void RetouvoCtrl::setImageCrop()
{
    if (!m_imageEditCtx)
        return;
    m_editView->setIsExitCropRect(1);
    m_editView->setIsCrop(true);
    showStrip(m_cropView);
    if (!m_editView->isDrawRect())
        m_editView->setIsDrawRect(true);
    m_editView->setCropTrackingArea();
    for (QLabel* l : m_cropFields)
        l->setText(QStringLiteral("0"));
    m_editView->setCropRect(COVRectEx());
}

// The rectangle is read before anything else, because setReturnImage() replaces m_drawImage and
// resets the canvas frame that the rectangle is measured against. The temporary mark moves past
// the new order, so resetting a later rotation leaves the crop in place.
void RetouvoCtrl::acceptCrop()
{
    auto* order = new CRetouvoClipingOrder;
    order->setClipRect(cropRectInPicture());
    appendOrder(order);
    m_tempOrderCount = m_imageEditCtx->getOrderCount();
    setReturnImage();
    m_saveBtn->setEnabled(m_tempOrderCount != 0);
}

void RetouvoCtrl::cropClickOk()
{
    if (!m_imageEditCtx)
        return;
    m_editView->setMouseDrag(false);
    showStrip(m_mainMenuView);
    m_editView->setIsDrawRect(false);
    m_editView->setIsCrop(false);
    // Both sides must be a whole pixel: a thinner stroke would be an order that crops nothing.
    if (m_cropFields[2]->text().toLongLong() >= 1 && m_cropFields[3]->text().toLongLong() >= 1) {
        // The fields only decide whether to crop; the order gets its rectangle from the canvas,
        // with its fractions.
        acceptCrop();
        m_editView->setRectIsMove(false);
    }
    m_editView->removeCropTrackArea();
    m_editView->removeTrackArea();
    m_editView->update();
}

void RetouvoCtrl::doubleClickCropImage()
{
    if (!m_imageEditCtx)
        return;
    // Comes before the tracking areas are removed, since the order's rectangle is read from the
    // canvas.
    acceptCrop();
    showStrip(m_mainMenuView);
    m_editView->setRectIsMove(false);
    m_editView->removeCropTrackArea();
    m_editView->removeTrackArea();
    m_editView->setMouseDrag(false);
}

// No order is added while a rectangle is being drawn, so there is nothing to pop or render again;
// clearing the canvas state and repainting is enough. It uses no context and so does not test for
// one.
void RetouvoCtrl::cropClickCancel()
{
    m_editView->setMouseDrag(false);
    showStrip(m_mainMenuView);
    m_editView->setIsDrawRect(false);
    m_editView->setCropIsCancel(true);
    m_editView->setIsCrop(false);
    m_editView->setCropRect(COVRectEx());
    m_editView->initPointDownAndPointDrag();
    m_editView->update();
    m_editView->removeTrackArea();
    m_editView->removeCropTrackArea();
}

// Turns and flips made in this tool join the list at once, but lie beyond m_tempOrderCount until
// rotateOk() moves the mark. Reset starts greyed because there are none yet.
void RetouvoCtrl::loadRotateView()
{
    if (!m_imageEditCtx)
        return;
    showStrip(m_rotateView);
    m_rotateResetBtn->setEnabled(false);
}

void RetouvoCtrl::setImagerotate(int tag)
{
    if (!m_imageEditCtx)
        return;
    auto* order = new CRetouvoRotationOrder;
    // Tag 0 is the button titled Turn right, so a negative angle turns clockwise.
    order->setAngle(tag == 0 ? -90 : 90);
    appendOrder(order);
    setReturnImage();
    m_saveBtn->setEnabled(true);
    m_rotateResetBtn->setEnabled(true);
}

void RetouvoCtrl::setImageFlip(int tag)
{
    if (!m_imageEditCtx)
        return;
    auto* order = new CRetouvoFlipOrder;
    // Tag 2 is Flip across; the other tag sent here, 3, is Flip upside down.
    order->setFlipType(tag == 2 ? OVBmpEffectFlipHorizontally : OVBmpEffectFlipVertically);
    appendOrder(order);
    setReturnImage();
    m_rotateResetBtn->setEnabled(true); // Save stays as it was
}

void RetouvoCtrl::rotateReset()
{
    if (!m_imageEditCtx)
        return;
    // With the mark at 2, two turns and a flip make the length 5, so 3 orders are popped and the
    // picture is rendered from the remaining 2.
    const int surplus = m_imageEditCtx->getOrderCount() - m_tempOrderCount;
    if (surplus > 0)
        m_imageEditCtx->pop_upOrderByCount(surplus);
    setReturnImage();
    m_rotateResetBtn->setEnabled(false);
    m_saveBtn->setEnabled(false);
}

void RetouvoCtrl::rotateOk()
{
    if (!m_imageEditCtx)
        return;
    showStrip(m_mainMenuView);
    m_editView->removeTrackArea();
    // Accepts the turns and flips by moving the mark past them. Flips leave Save as it was, so for
    // a session with flips alone this is the step that enables it.
    m_tempOrderCount = m_imageEditCtx->getOrderCount();
    m_saveBtn->setEnabled(m_tempOrderCount != 0);
}

