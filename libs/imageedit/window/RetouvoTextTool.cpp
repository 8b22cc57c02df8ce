// The text tool of the photo editor: captions are text orders, never live
// objects. A caption being changed is taken out of the render (its order
// disabled) and shown either in the text field (to retype it) or in the
// preview (to drag it), and put back when that ends.
#include "CRetouvoContext.h"
#include "CRetouvoTextOrder.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoEffectList.h"
#include "RetouvoStrip.h"
#include "RetouvoTextLayout.h"

#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace T = RetouvoTextLayout;

namespace {

// Bits of a caption's style mask. The two "un" bits are set by setTextStyle alone, and the fonts
// and buttons here are driven by kBold and kItalic only.
constexpr unsigned kItalic = 1, kBold = 2, kUnbold = 4, kUnitalic = 0x01000000;

// Packs alpha, red, green and blue from the top byte down. Fractions are cut, not rounded: a
// component of 0.5 gives 127 (from 127.5), and opaque red gives 0xFFFF0000.
unsigned colourWord(const QColor& c)
{
    const auto byte = [](double v) { return static_cast<unsigned>(std::trunc(v * 255)) & 0xFF; };
    return byte(c.alphaF()) << 24 | byte(c.redF()) << 16 | byte(c.greenF()) << 8 | byte(c.blueF());
}

// The same byte order as colourWord; alpha is the word's top byte but QColor's last argument.
QColor colourOf(unsigned word)
{
    return QColor(int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF), int((word >> 24) & 0xFF));
}

// Bold and Italic show the taken-up text's style as pressed buttons.
void showStyle(QPushButton* bold, QPushButton* italic, unsigned mask)
{
    bold->setChecked(mask & kBold);
    italic->setChecked(mask & kItalic);
}

} // namespace

// ---- the strip -------------------------------------------------------------------------------

void RetouvoCtrl::buildTextStrip(QWidget* strip, QHBoxLayout* row)
{
    // Each call appends to the row at once, so the order of the calls below is the order on the
    // strip.
    const auto stripButton = [&](const QString& title, const char* name) {
        return retouvoStripButton(strip, row, title, name);
    };
    connect(stripButton(QStringLiteral("Add"), "RetouvoAddTextButton"), &QPushButton::clicked, this,
            [this] { addText(); });
    m_fontName = new QComboBox(strip);
    retouvoName(m_fontName, "RetouvoFontBox", QStringLiteral("Font"));
    m_fontName->setEditable(false);
    // Every family the system offers except its private ones (which are not for users).
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            m_fontName->addItem(family);
    // On a box that is not editable this selects a matching item and does nothing when there is
    // none, so a system without this family keeps the selection it had.
    m_fontName->setCurrentText(QStringLiteral("DejaVu Sans"));
    row->addWidget(m_fontName);
    m_fontSize = new QComboBox(strip);
    retouvoName(m_fontSize, "RetouvoSizeBox", QStringLiteral("Size"));
    m_fontSize->setEditable(false);
    // The same range as the clamp in selectSize; a size outside it would find no item to select.
    for (int size = 1; size <= 200; ++size)
        m_fontSize->addItem(QString::number(size));
    m_fontSize->setCurrentText(QStringLiteral("18"));
    row->addWidget(m_fontSize);
    // The style's own focus on a box is faint on the dark strip: the shared ring goes round each.
    for (QWidget* box : {static_cast<QWidget*>(m_fontName), static_cast<QWidget*>(m_fontSize)})
        LVShowFocusRing(box, box);
    // activated comes only from the user's choice, not from setCurrentText, so mouseClicked and
    // addTextFieldView can set the boxes without restyling a caption.
    connect(m_fontName, &QComboBox::activated, this, [this] { textFontChange(); });
    connect(m_fontSize, &QComboBox::activated, this, [this] { textSizeChange(); });
    m_fontStyleBoldBtn = stripButton(QStringLiteral("Bold"), "RetouvoBoldButton");
    m_fontStyleBoldBtn->setProperty("tag", 1);
    m_fontStyleItalicBtn = stripButton(QStringLiteral("Italic"), "RetouvoItalicButton");
    m_fontStyleItalicBtn->setProperty("tag", 2);
    retouvoStripToggle(m_fontStyleBoldBtn);
    retouvoStripToggle(m_fontStyleItalicBtn);
    // A checkable button has already toggled when clicked arrives; setTextStyle then sets both
    // buttons again from the caption's own mask.
    connect(m_fontStyleBoldBtn, &QPushButton::clicked, this, [this] { setTextStyle(1); });
    connect(m_fontStyleItalicBtn, &QPushButton::clicked, this, [this] { setTextStyle(2); });
    connect(stripButton(QStringLiteral("Colour"), "RetouvoColourButton"), &QPushButton::clicked, this,
            [this] { textColor(); });
    m_deleteTextBtn = stripButton(QStringLiteral("Delete text"), "RetouvoDeleteTextButton");
    connect(m_deleteTextBtn, &QPushButton::clicked, this, [this] { deleteText(); });
    row->addStretch();
    connect(stripButton(QStringLiteral("OK"), "RetouvoTextOkButton"), &QPushButton::clicked, this,
            [this] { addTextClickOk(); });
    // Nothing is taken up yet. setFontStyleBtnStatus enables the style buttons by family, and a
    // single click on a caption enables Delete.
    m_fontStyleBoldBtn->setEnabled(false);
    m_fontStyleItalicBtn->setEnabled(false);
    m_deleteTextBtn->setEnabled(false);
}

// ---- the field --------------------------------------------------------------------------------

void RetouvoCtrl::setFieldFont(const QString& family, double points, unsigned mask)
{
    QFont font = OVFont(family, points);
    font.setBold(mask & kBold);
    font.setItalic(mask & kItalic);
    // Only the two bits the field can show are kept, and fontRecordFromField stores these, so the
    // "un" bits do not pass through the field.
    m_fieldMask = mask & (kBold | kItalic);
    m_textField->setFont(font);
}

void RetouvoCtrl::setFieldColor(const QColor& colour)
{
    // Kept beside the palette because fontRecordFromField takes the caption's colour from here.
    m_fieldColor = colour;
    QPalette p = m_textField->palette();
    p.setColor(QPalette::Text, colour);
    m_textField->setPalette(p);
}

// On whole points, as the widget stands, so the string's place is the one measured.
void RetouvoCtrl::placeField(const COVRectEx& frame)
{
    const COVRectEx d = m_editView->getDrawImageRect();
    // The picture's place at the moment the field is placed: followPicture moves the field by the
    // difference from it, so every new frame has to come through here.
    m_textAnchor = COVPointEx(d.x, d.y);
    m_fieldFrame = COVRectEx(std::round(frame.x), std::round(frame.y), std::round(frame.w), std::round(frame.h));
    // Canvas frames count y from the bottom and Qt from the top, so the widget's place depends on
    // the view's height as well as on the frame.
    m_textField->setGeometry(OVWidgetRect(OVFlipRect(m_fieldFrame, m_editView->height())));
}

// Measured in canvas points with the field's current font and text, so both must be set before
// this is called.
COVSizeEx RetouvoCtrl::fieldStringSize() const
{
    const QFontMetricsF fm(m_textField->font());
    return COVSizeEx(fm.horizontalAdvance(m_textField->text()), fm.height());
}

// The string with the field's margin of 2 points each side and its line height,
// the lower-left corner kept.
void RetouvoCtrl::sizeFieldToFit()
{
    const COVSizeEx t = fieldStringSize();
    // A string 50.3 wide gets a field 51 + 4 = 55 wide.
    placeField(COVRectEx(m_fieldFrame.x, m_fieldFrame.y, std::ceil(t.w) + 4, std::ceil(t.h)));
}

COVRectEx RetouvoCtrl::stringRectInTextField() const
{
    // Only the origin is the string's; the size is that of the whole field. For a field 55 wide
    // and a string 50.3 wide the origin lies 2.35 in from the left.
    return T::stringRectInField(m_fieldFrame, fieldStringSize());
}

// The field draws its string with the descent below the string rectangle's bottom.
double RetouvoCtrl::fieldTempSpace() const
{
    return T::tempSpace(canvasScale(), QFontMetricsF(m_textField->font()).descent());
}

CMyOVFont RetouvoCtrl::fontRecordFromField() const
{
    CMyOVFont record;
    const QFont font = m_textField->font();
    record.font.setName(font.family().toUtf8().constData());
    record.font.style = m_fieldMask;
    record.font.color = colourWord(m_fieldColor);
    // The field's size is in canvas points and the caption's in picture pixels: a pixel size of 18
    // at scale 0.5 is stored as 36. mouseClicked multiplies by the same scale to show it again.
    record.pointSize = font.pixelSize() / canvasScale();
    return record;
}

// Null when there is no context, the index is out of range or the order is of another type. An
// m_editIndex of -1 therefore means that no caption is taken up, and callers need only test the
// result.
CRetouvoTextOrder* RetouvoCtrl::textOrder(int index) const
{
    if (!m_imageEditCtx || index < 0 || index >= m_imageEditCtx->getOrderCount())
        return nullptr;
    CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(index);
    return order && order->getType() == ImageEditOrderText ? static_cast<CRetouvoTextOrder*>(order) : nullptr;
}

// Brings the size into the box's range first: 250 selects 200 and 0 selects 1.
void RetouvoCtrl::selectSize(int points)
{
    m_fontSize->setCurrentText(QString::number(std::clamp(points, 1, 200)));
}

// ---- actions ---------------------------------------------------------------------------------

void RetouvoCtrl::setImageText()
{
    if (!m_imageEditCtx)
        return;
    m_editView->setIsText(true);
    showStrip(m_textView);
    m_isDraw = true;
}

void RetouvoCtrl::viewClick_withClickCount(const COVPointEx& point, int count)
{
    if (!m_imageEditCtx)
        return;
    // Both edits end before the hit test: a caption being edited is disabled, and
    // getTextOrderIndexByPoint passes over disabled orders, so it could not be clicked again
    // otherwise.
    endDragText();
    endTextFieldEdit();
    mouseClicked(count, getTextOrderIndexByPoint(point));
    setReturnImage();
}

// Walks the orders from last to first, carrying the point back through each one, so every caption
// is tested in the picture as it was right after its own order. Where captions overlap, the latest
// one wins. Returns -1 when none is hit.
int RetouvoCtrl::getTextOrderIndexByPoint(const COVPointEx& point) const
{
    if (!m_imageEditCtx)
        return -1;
    COVPointEx q = T::canvasToPicture(point, m_editView->getDrawImageRect(), canvasScale());
    for (int i = m_imageEditCtx->getOrderCount() - 1; i >= 0; --i) {
        const CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(i);
        if (order->getType() == ImageEditOrderText && order->getAble()) {
            const COVRectEx r = static_cast<const CRetouvoTextOrder*>(order)->getTextLocationAfterTransform();
            // The edges count as inside.
            if (q.x >= r.x && q.y >= r.y && q.x <= r.x + r.w && q.y <= r.y + r.h)
                return i;
        }
        // Orders of other types and disabled ones are stepped through as well, since the point
        // must be in the coordinates of the next earlier order before that one is tested.
        q = order->getPreviousPointFromThisPoint(q);
    }
    return -1;
}

// Decides what a click does: in add mode it opens an empty field, on no caption it drops back to
// the adding state, and on a caption it takes that caption up, with one click for dragging and two
// for retyping.
void RetouvoCtrl::mouseClicked(int clicks, int index)
{
    if (m_isAddText) {
        addTextFieldView(m_editView->getMouseDownPoint());
        // A click on an existing caption in add mode opens no field over it. Add mode itself stays
        // on until refreshTextField.
        if (index != -1)
            m_textField->hide();
        return;
    }
    if (index == -1) {
        m_textIsAdd = true;
        m_deleteTextBtn->setEnabled(false);
        return;
    }
    CRetouvoTextOrder* order = textOrder(index);
    if (!order)
        return;
    m_textIsAdd = false;
    // Out of the render while it is edited; endDragText or endTextFieldEdit enables it again.
    // deleteText leaves it disabled.
    order->setAble(false);
    setFontStyleByIndex(index);
    const CMyOVFont record = order->getTextFont();
    const QString family = QString::fromUtf8(record.font.name);
    const double shown = record.pointSize * canvasScale();
    const QColor colour = colourOf(record.font.color);
    // The strip's current colour, which later changes of font, size or style pass on to
    // textChanged; without this they would give the caption the colour of an earlier one.
    m_textColor = colour;
    setFontStyleBtnStatus(family);
    m_editIndex = index;
    m_fontName->setCurrentText(family);
    // Rounded: the box's size is applied again by every restyle.
    selectSize(static_cast<int>(std::lround(shown)));
    if (clicks == 1) {
        // Delete is offered for a caption in the preview, not while it is being retyped.
        m_deleteTextBtn->setEnabled(true);
        m_textField->hide();
        reframeViewOfShowText(index);
    } else if (clicks == 2 && m_moveTextView->isHidden()) {
        m_deleteTextBtn->setEnabled(false);
        setFieldColor(colour);
        setFieldFont(family, shown, record.font.style);
        m_textField->setText(QString::fromUtf8(order->getTextStr() ? order->getTextStr() : ""));
        // endTextFieldEdit leaves the field read-only, so each opening has to undo that.
        m_textField->setReadOnly(false);
        // Fitted before anything is placed: the margins worked out below are those of a field as
        // wide as its text, not of the 1000 points it gets in the end.
        sizeFieldToFit();
        m_tempSpace = fieldTempSpace();
        const COVSizeEx t = fieldStringSize();
        const COVRectEx fitted = m_fieldFrame;
        // Where the string stands on the rendered picture, and the field around it.
        const COVRectEx r = Retouvo_ConvertContextRect(m_imageEditCtx, index, m_imageEditCtx->getOrderCount() - 1,
                                                       order->getTextDrawLocation());
        const COVPointEx at = T::fieldOrigin(r, m_editView->getDrawImageRect(), canvasScale(), m_tempSpace);
        // Moves the frame out by half the margin so that the string, not the frame, stands on the
        // rendered caption. With a fitted width of 55 and a string of 50.3 the field starts 2.35
        // left of the string.
        const COVRectEx field = T::fieldRectForString(COVRectEx(at.x, at.y, 1000, fitted.h), fitted, t);
        // Wide enough to go on typing in; endTextFieldEdit fits the field to its text again.
        placeField(COVRectEx(field.x, field.y, 1000, fitted.h));
        m_textField->show();
        m_textField->setFocus();
    }
}

void RetouvoCtrl::addTextFieldView(const COVPointEx& point)
{
    // Emptied so that leaving without typing adds nothing: endTextFieldEdit returns on an empty
    // text.
    m_textField->clear();
    m_textField->setReadOnly(false);
    // Canvas y grows upwards, so the field's bottom edge lies 10 points below the click.
    placeField(COVRectEx(point.x, point.y - 10, 1000, m_fieldFrame.h));
    m_textField->show();
    m_textField->setFocus();
    setFieldFont(m_defaultFamily, m_defaultPoints, 0);
    m_fontSize->setCurrentText(QStringLiteral("18"));
    m_fontName->setCurrentText(m_defaultFamily);
    setFieldColor(m_defaultColor);
    // Tells endTextFieldEdit to create an order rather than look for the one at m_editIndex.
    m_textIsAdd = true;
}

// Moves the field over the rectangle r of the picture without changing its size. The lift is the
// m_tempSpace last worked out by mouseClicked or reframeViewOfShowText.
void RetouvoCtrl::textFieldShow(const COVRectEx& r)
{
    const COVPointEx at = T::fieldOrigin(r, m_editView->getDrawImageRect(), canvasScale(), m_tempSpace);
    placeField(COVRectEx(at.x, at.y, m_fieldFrame.w, m_fieldFrame.h));
    m_textField->show();
}

void RetouvoCtrl::reframeViewOfShowText(int index)
{
    const CRetouvoTextOrder* order = textOrder(index);
    if (!order)
        return;
    // The caption's place is stored as of its own order; turns and crops that came later are
    // applied to get where it stands in the final picture.
    const COVRectEx r = Retouvo_ConvertContextRect(m_imageEditCtx, index, m_imageEditCtx->getOrderCount() - 1,
                                                   order->getTextDrawLocation());
    const COVRectEx shown = T::pictureToCanvas(r, m_editView->getDrawImageRect(), canvasScale());
    CMyOVFont font = order->getTextFont();
    // The descent is wanted as shown, so the stored size goes to canvas points first: 36 at scale
    // 0.5 is measured at 18.
    font.pointSize *= canvasScale();
    m_tempSpace = T::tempSpace(canvasScale(), Retouvo_TextDescent(font));
    // Kept without the lift, which OVImageView_Delegate_getDrawRect adds on the way out.
    // endDragText can so convert this rectangle back without taking the lift off.
    m_textViewShowRect = shown;
    const COVRectEx d = m_editView->getDrawImageRect();
    m_textAnchor = COVPointEx(d.x, d.y);
    m_moveTextView->relayout();
    m_moveTextView->show();
    m_moveTextView->raise();
    m_moveTextView->update();
}

// Turns the field's text into a new order, or writes it back into the one taken up. Does nothing
// when the field is hidden or empty, so callers need not check whether an edit is under way.
void RetouvoCtrl::endTextFieldEdit()
{
    if (m_textField->text().isEmpty() || m_textField->isHidden())
        return;
    // The open field is 1000 points wide. Centred in that, a string 50 wide would be taken to
    // start 475 points in, and the caption would be stored far to the right.
    sizeFieldToFit();
    m_textField->setReadOnly(true);
    const COVRectEx r = stringRectInTextField();
    const CMyOVFont record = fontRecordFromField();
    const QByteArray text = m_textField->text().toUtf8();
    const double S = canvasScale();
    if (m_textIsAdd) {
        m_textIsAdd = false;
        auto* order = new CRetouvoTextOrder;
        order->setAble(true);
        order->setTextFont(record);
        order->setTextStr(text.constData());
        // Stored where the render puts the baseline the field shows.
        const COVRectEx at = OVOffsetRect(r, 0, -fieldTempSpace());
        order->setTextLocation(T::canvasToPicture(at, m_editView->getDrawImageRect(), S), 3);
        appendOrder(order);
    } else if (CRetouvoTextOrder* order = textOrder(m_editIndex)) {
        order->setAble(true);
        order->setTextFont(record);
        order->setTextStr(text.constData());
        // The field shows the text unturned, so its size is already the size at the order's place.
        const COVRectEx old = order->getTextDrawLocation();
        // Only the size comes from the field. The field stands on the final picture, while the
        // order's place lies before any later turns and crops, so the old origin is kept.
        order->setTextLocation(COVRectEx(old.x, old.y, r.w / S, r.h / S), 3);
        m_editIndex = -1;
    }
    noteAcceptedAction();
    // From here on a second call finds no text and returns, so the same text is not committed
    // twice.
    m_textField->clear();
    setReturnImage();
    m_textField->hide();
    m_editView->update();
}

// Writes the dragged place back into the caption and puts it in the render again. With the preview
// hidden it returns before touching m_editIndex, so an edit in the text field keeps its caption.
void RetouvoCtrl::endDragText()
{
    if (m_moveTextView->isHidden())
        return;
    if (CRetouvoTextOrder* order = textOrder(m_editIndex)) {
        const COVRectEx inPicture = T::canvasToPicture(m_textViewShowRect, m_editView->getDrawImageRect(), canvasScale());
        // The reverse of the conversion in reframeViewOfShowText: from the final picture back to
        // the caption's own order.
        const COVRectEx r =
            Retouvo_ConvertContextRect(m_imageEditCtx, m_imageEditCtx->getOrderCount() - 1, m_editIndex, inPicture);
        order->setTextLocation(r, 3);
        m_moveTextView->hide();
        order->setAble(true);
    }
    // Callers that go on with the same caption, such as textChanged, must save the index
    // beforehand.
    m_editIndex = -1;
}

void RetouvoCtrl::addText()
{
    if (!m_imageEditCtx)
        return;
    if (m_textField->isHidden())
        endDragText();
    m_textField->setReadOnly(false);
    // Text still in the field becomes a caption of its own before the next one is begun.
    endTextFieldEdit();
    m_moveTextView->hide();
    m_editView->setTextTrackArea();
    m_editView->setIsText(true);
    m_isAddText = true;
    m_deleteTextBtn->setEnabled(false);
    setReturnImage();
}

void RetouvoCtrl::deleteText()
{
    CRetouvoTextOrder* order = textOrder(m_editIndex);
    if (!order)
        return;
    // Disabled, not taken out of the list: the indices of the other orders stay valid, and the hit
    // test no longer finds this one.
    order->setAble(false);
    // Cleared so that a later end of an edit cannot find the deleted caption and enable it again.
    m_editIndex = -1;
    m_textField->hide();
    m_moveTextView->hide();
    setReturnImage();
    m_editView->update();
}

void RetouvoCtrl::addTextClickOk()
{
    if (!m_imageEditCtx)
        return;
    // Committed before the strips swap: the swap lays the canvas out again and
    // can move the picture under the preview and the field.
    endDragText();
    endTextFieldEdit();
    m_editView->removeTextTrackArea();
    m_editView->removeTrackArea();
    m_editView->setIsText(false);
    showStrip(m_mainMenuView);
    m_isDraw = false;
    // endTextFieldEdit returns early on an empty text and leaves the field showing, so it is
    // hidden here in any case.
    m_textField->hide();
    m_moveTextView->hide();
    m_deleteTextBtn->setEnabled(false);
    setReturnImage();
    m_editView->update();
}

void RetouvoCtrl::refreshTextField()
{
    if (!m_imageEditCtx)
        return;
    m_isAddText = false;
    endTextFieldEdit();
}

bool RetouvoCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editView && event->type() == QEvent::Resize)
        followPicture();
    // The type first: the list's own destruction passes through here too,
    // when it is no longer a list.
    if (event->type() == QEvent::KeyPress && m_imageListView && watched == m_imageListView->view()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool apply = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // Keypad Enter carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt held
        // the key goes on to the list as usual.
        if (apply && !(key->modifiers() & ~Qt::KeypadModifier)) {
            effectViewClickOK();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Window resizes and strip swaps move the picture on the canvas; what is
// being edited stays on the picture, as the crop rectangle does.
void RetouvoCtrl::followPicture()
{
    // The view can be resized before the field has been built.
    if (!m_textField)
        return;
    const COVRectEx d = m_editView->getDrawImageRect();
    // Only the move since the last placing counts: a picture that went from x 10 to x 30 gives 20.
    // placeField then takes the new place as the anchor, so the next resize does not add the same
    // 20 again.
    const double dx = d.x - m_textAnchor.x, dy = d.y - m_textAnchor.y;
    m_textViewShowRect = OVOffsetRect(m_textViewShowRect, dx, dy);
    placeField(OVOffsetRect(m_fieldFrame, dx, dy)); // also after a change of height: Qt counts from the top
    m_moveTextView->relayout();
}

// ---- the preview ------------------------------------------------------------------------------

COVRectEx RetouvoCtrl::OVImageView_Delegate_getDrawRect(OVImageView*)
{
    return OVOffsetRect(m_textViewShowRect, 0, m_tempSpace);
}

std::optional<COVRectEx> RetouvoCtrl::OVImageView_Delegate_getClipRect(OVImageView*)
{
    // Keeps a caption dragged past the edge from being drawn outside the picture.
    return m_editView->getDrawImageRect();
}

bool RetouvoCtrl::OVImageView_Delegate_ChangePostion(const COVSizeEx& offset, OVImageView*)
{
    // The offset runs against the movement: 5,-3 shifts the caption 5 to the left and 3 up.
    m_textViewShowRect = OVOffsetRect(m_textViewShowRect, -offset.w, -offset.h);
    return true;
}

void RetouvoCtrl::OVImageView_Delegate_doubleClick(OVImageView*)
{
    // endDragText stores the dragged place and forgets the index, so the index is saved to open
    // the same caption in the field.
    const int index = m_editIndex;
    endDragText();
    m_editIndex = index;
    m_moveTextView->hide();
    mouseClicked(2, index);
}

// Draws the caption unturned at canvas size; the picture's later orders are applied to it
// afterwards. With no caption taken up the image is null.
QImage RetouvoCtrl::OVImageView_Delegate_getImage(OVImageView*)
{
    const CRetouvoTextOrder* order = textOrder(m_editIndex);
    if (!order)
        return QImage();
    const double S = canvasScale();
    CMyOVFont font = order->getTextFont();
    font.pointSize *= S;
    const COVRectEx r = order->getTextDrawLocation();
    // The baseline at the descent above the bottom: the preview's frame is lifted to match (tempSpace).
    const QImage alone = Retouvo_CreateTextViewImage(font, COVRectEx(r.x, r.y, r.w * S, r.h * S), order->getTextStr(),
                                                     Retouvo_TextDescent(font));
    // Later turns and flips turn the caption as they turn the picture.
    return Retouvo_CreateImageByIndex(alone, m_imageEditCtx, m_editIndex, nullptr);
}

// ---- style ------------------------------------------------------------------------------------

void RetouvoCtrl::textChanged(const QString& family, int size, const QColor& colour, unsigned mask)
{
    // Ending the drag first stores the place the caption was dragged to, which is then read as r;
    // the index is put back because endDragText clears it.
    const int index = m_editIndex;
    endDragText();
    m_editIndex = index;
    CRetouvoTextOrder* order = textOrder(m_editIndex);
    if (!order)
        return;
    const double S = canvasScale();
    const COVRectEx r = order->getTextDrawLocation();
    setFieldFont(family, size, mask);
    setFieldColor(colour);
    CMyOVFont record;
    record.font.setName(family.toUtf8().constData());
    record.font.color = colourWord(colour);
    // The size box counts in canvas points: 18 at scale 0.5 is stored as 36.
    record.pointSize = size / S;
    record.font.style = mask;
    // A hidden field borrows the caption's text to be measured; a visible one already holds what
    // the user has typed, and that text is stored.
    const bool fieldHidden = m_textField->isHidden();
    if (fieldHidden)
        m_textField->setText(QString::fromUtf8(order->getTextStr() ? order->getTextStr() : ""));
    const QFontMetricsF fm(m_textField->font());
    // The same margin and rounding as sizeFieldToFit, so a restyled caption is as large as a
    // retyped one.
    const double w = std::ceil(fm.horizontalAdvance(m_textField->text())) + 4, h = std::ceil(fm.height());
    if (!fieldHidden)
        sizeFieldToFit();
    order->setTextStr(m_textField->text().toUtf8().constData());
    // The lower-left corner stays and the rectangle grows or shrinks to the right and upwards.
    order->setTextLocation(COVRectEx(r.x, r.y, w / S, h / S), 3);
    order->setTextFont(record);
    if (fieldHidden) {
        m_textField->clear();
        reframeViewOfShowText(m_editIndex);
        m_moveTextView->update();
    }
    m_saveBtn->setEnabled(true);
}

void RetouvoCtrl::textFontChange()
{
    // Only enables or disables the style buttons. The caption's mask is kept, even when the new
    // family lacks such a face.
    setFontStyleBtnStatus(m_fontName->currentText());
    textChanged(m_fontName->currentText(), m_fontSize->currentText().toInt(), m_textColor, m_fontTraitMask);
}

void RetouvoCtrl::textSizeChange()
{
    textChanged(m_fontName->currentText(), m_fontSize->currentText().toInt(), m_textColor, m_fontTraitMask);
}

// Flips one style bit, starting from the caption's stored mask and not from the button. Exactly
// one bit of each pair is written: Bold on a mask of 0 gives 0x01000002, and pressed again
// 0x01000004.
void RetouvoCtrl::setTextStyle(int tag)
{
    const CRetouvoTextOrder* order = textOrder(m_editIndex);
    if (!order) {
        showStyle(m_fontStyleBoldBtn, m_fontStyleItalicBtn, 0); // the click's own toggle undone
        return;
    }
    const unsigned stored = order->getTextFont().font.style;
    unsigned bold = (stored & kBold) ? kBold : kUnbold;
    unsigned italic = (stored & kItalic) ? kItalic : kUnitalic;
    if (tag == 1)
        bold = bold == kBold ? kUnbold : kBold;
    else if (tag == 2)
        italic = italic == kItalic ? kUnitalic : kItalic;
    m_fontTraitMask = bold | italic;
    showStyle(m_fontStyleBoldBtn, m_fontStyleItalicBtn, m_fontTraitMask);
    textChanged(m_fontName->currentText(), m_fontSize->currentText().toInt(), m_textColor, m_fontTraitMask);
}

std::optional<QColor> RetouvoCtrl::askTextColor(const QColor& current)
{
    const QColor chosen =
        QColorDialog::getColor(current, m_window, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog gives an invalid colour, which becomes "no change" for textColor.
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

void RetouvoCtrl::textColor()
{
    if (!m_imageEditCtx)
        return;
    if (const std::optional<QColor> colour = askTextColor(m_textColor)) {
        // Remembered even when no caption is taken up; the next caption clicked replaces it with
        // its own colour.
        m_textColor = *colour;
        textChanged(m_fontName->currentText(), m_fontSize->currentText().toInt(), m_textColor, m_fontTraitMask);
    }
}

// Without a text order at the index the mask stays as it was, and the buttons show that.
void RetouvoCtrl::setFontStyleByIndex(int index)
{
    if (const CRetouvoTextOrder* order = textOrder(index))
        m_fontTraitMask = order->getTextFont().font.style;
    showStyle(m_fontStyleBoldBtn, m_fontStyleItalicBtn, m_fontTraitMask);
}

void RetouvoCtrl::setFontStyleBtnStatus(const QString& family)
{
    // m_faceTest, when set, answers in place of the font database.
    const FaceTest test = m_faceTest ? m_faceTest : FaceTest(&RetouvoCtrl::fontIsSupportBold_Italic);
    // The trait numbers are those of the mask bits, 2 for bold and 1 for italic, the other way
    // round from the tags of setTextStyle.
    m_fontStyleBoldBtn->setEnabled(test(family, 2));
    m_fontStyleItalicBtn->setEnabled(test(family, 1));
}

bool RetouvoCtrl::fontIsSupportBold_Italic(const QString& family, int trait)
{
    if (family.isEmpty())
        return false;
    for (const QString& style : QFontDatabase::styles(family)) {
        // A slanted face counts whether its maker calls it italic or oblique
        // (DejaVu Sans has only "Oblique"); the font database's italic() knows the first only.
        const bool bold = QFontDatabase::bold(family, style);
        const bool italic = QFontDatabase::font(family, style, 20).style() != QFont::StyleNormal;
        // Each trait needs a face of its own: a family whose only styled face is bold and italic
        // at once enables neither button.
        if ((trait == 2 && bold && !italic) || (trait == 1 && italic && !bold))
            return true;
    }
    return false;
}
