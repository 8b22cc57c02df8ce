// Caption editing on the canvas: the caption hit tests, the editor panel's
// place, and what the canvas does with the caption editor's messages and
// the font and colour panels' choices.
#include "OVMenuWindowView.h"

#include "PallenorModel.h"

#include "OVUI/OVUIFont.h"
#include "OVUI/OVUIGeometry.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QScreen>

namespace {

// Counted in QString's UTF-16 units, not in the bytes of the stored UTF-8. The test is "more
// than", so 126 is still stored and 127 is not.
constexpr int kMaxCaptionCharacters = 126;

// A small caption is hit in a box at least 100 wide (reaching 40 to the left) and 30 high.
COVRectEx enlargedForHit(COVRectEx r)
{
    // The widened box runs from x - 40 to x + 60. A caption 60 wide at 200 is hit from 160 to 260,
    // its own right end; one 20 wide there is also hit 40 past its right end.
    if (r.w < 100) {
        r.w = 100;
        r.x -= 40;
    }
    // y stays where it is, so the added height lies wholly on the side of growing y.
    if (r.h < 30)
        r.h = 30;
    return r;
}

// A floating panel opened for the first time goes beside the designer's window,
// not over the caption it changes.
void placeBeside(QWidget* panel, QWidget* of)
{
    // The panel has not been shown yet, so it is given its size first; the target rectangle below
    // is built from that size.
    panel->adjustSize();
    const QWidget* window = of->window();
    const QRect frame = window->frameGeometry();
    QRect target(QPoint(frame.right() + 8, frame.top()), panel->size());
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        if (target.right() > room.right())
            target.moveRight(room.right());
        if (target.bottom() > room.bottom())
            target.moveBottom(room.bottom());
        // Left and top are settled last: a panel larger than the room keeps its top left corner in
        // view and runs over on the right or below.
        target.moveTopLeft(QPoint(std::max(target.left(), room.left()), std::max(target.top(), room.top())));
    }
    panel->move(target.topLeft());
}

} // namespace

// A hit test that also selects: on a hit both indexes are set to the frame, on a miss the
// selection is left as it was. Enlarged boxes of neighbouring captions can overlap, and then the
// lowest index wins.
bool OVMenuWindowView::_mouseUnderText(COVPointEx p)
{
    COVMenuTemplate* page = currentPage();
    if (!page)
        return false;
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        if (!page->frameAt(i)->IsVisiable() || !OVPointInRect(p, enlargedForHit(captionViewRect(i))))
            continue;
        OVMenuDesignerState& state = OVMenuDesignerState::shared();
        state.selectedIndex = i;
        state.selectedDescribeIndex = i;
        return true;
    }
    return false;
}

// Selects the title on a hit. The two indexes differ here: selectedDescribeIndex names the title,
// while selectedIndex becomes OVMenuSelectNothing, which _updateTextAttr and fontSizeChanged in
// turn read as the title.
bool OVMenuWindowView::_mouseUnderTitle(COVPointEx p)
{
    if (!currentPage() || !OVPointInRect(p, enlargedForHit(titleViewRect())))
        return false;
    OVMenuDesignerState& state = OVMenuDesignerState::shared();
    state.selectedDescribeIndex = OVMenuSelectPageTitle;
    state.selectedIndex = OVMenuSelectNothing;
    return true;
}

// Works out the panel's place from the lower left, as the caption rectangles need it, and flips
// the result into Qt's coordinates at the end. An index without a frame leaves the panel as it is.
void OVMenuWindowView::openCaptionEditor()
{
    PallenorModel* m = model();
    COVMenuTemplate* page = currentPage();
    const int edited = OVMenuDesignerState::shared().selectedDescribeIndex;
    COVPointEx g;
    if (m->getPixAspect() == OV_PIX_ASPECT_16X9)
        g = m->bgImagePoint_16x9();
    else if (m->getPixAspect() == OV_PIX_ASPECT_4X3)
        g = m->bgImagePoint_4x3();
    double x, y, captionHeight;
    QString text;
    if (edited == OVMenuSelectPageTitle) {
        const COVRectEx t = page->getFontRect();
        x = t.x;
        // The title's y counts downwards while y here counts upwards, hence the subtraction: a
        // title at 40 gives 441 - 158 = 283.
        y = 441 - (t.y + 118);
        captionHeight = t.h;
        text = QString::fromUtf8(page->getDescribe());
    } else {
        COVMenuFrame* f = frameAt(edited);
        if (!f)
            return;
        const COVRectEx r = f->getFrameRect();
        const COVRectEx k = f->getFontRect();
        // The caption's rectangle is relative to its frame, and the frame's to the page, which
        // starts at g on the canvas. With g.x 20, a frame at 100 and a caption at 10 the panel
        // starts at 130.
        x = g.x + r.x + k.x;
        y = g.y + r.y - k.y - 107;
        captionHeight = k.h;
        text = QString::fromUtf8(f->getDescribe());
    }
    if (x < g.x)
        x = g.x;
    else if (x > 424)
        x = 424;
    // Below the canvas the panel goes above the caption instead.
    if (y < 0)
        y += 107 + captionHeight;
    OVMenuTextEditView* panel = m_textEdit->view();
    panel->move(OVFlipRect(COVRectEx(x, y, panel->width(), panel->height()), height()).topLeft().toPoint());
    panel->show();
    panel->raise();
    m_textEdit->textInput()->setFocus();
    m_textEdit->textInput()->setText(text);
}

// Finds the caption that a font or colour choice applies to. True means that there is a page and
// that either the title is meant, with frame null, or frame is set; captionFont and
// storeCaptionFont rely on this and check nothing themselves.
bool OVMenuWindowView::editedCaption(bool title, int index, COVMenuFrame*& frame) const
{
    frame = title ? nullptr : frameAt(index);
    return currentPage() && (title || frame);
}

// Returns the font by value, so a changed one takes effect through storeCaptionFont. Call it after
// editedCaption has returned true.
COVFont OVMenuWindowView::captionFont(bool title, COVMenuFrame* frame) const
{
    if (title)
        return currentPage()->getFont();
    return frame->getFont();
}

void OVMenuWindowView::storeCaptionFont(bool title, COVMenuFrame* frame, const COVFont& font)
{
    if (title)
        currentPage()->setFont(font);
    else
        frame->setFont(font);
}

void OVMenuWindowView::markChanged()
{
    if (m_dataSource)
        m_dataSource->setMenuDataIsChanged(true);
}

void OVMenuWindowView::textDidChange()
{
    markChanged();
    // A text that is too long stays in the field, while the caption keeps the last text that
    // fitted.
    if (m_textEdit->textInput()->text().size() > kMaxCaptionCharacters)
        return;
    _updateTextAttr();
    update();
}

// Stores the editor's text in the selected caption and measures the caption's rectangle again.
// Size and name are read back from the caption, so the font functions must store the new font
// before they call this.
void OVMenuWindowView::_updateTextAttr()
{
    PallenorModel* m = model();
    COVMenuTemplate* page = currentPage();
    if (!page)
        return;
    const QByteArray text = m_textEdit->textInput()->text().toUtf8();
    const int s = OVMenuDesignerState::shared().selectedIndex;
    // Either value stands for the title, because _mouseUnderTitle leaves selectedIndex at
    // OVMenuSelectNothing.
    if (s == OVMenuSelectNothing || s == OVMenuSelectPageTitle) {
        page->setDescribe(text.constData());
        const COVFont font = page->getFont();
        const COVRectEx measured = m->setRectFromFontSize(static_cast<int>(font.size), font.name,
                                                          COVRectEx(0, 441, 784, 441), page->getDescribe());
        // The title keeps its middle where it is while it grows or shrinks.
        const COVRectEx t = page->getFontRect();
        // With x 300 and width 200, a text now measured at 260 moves x to 300 + (200 - 260) / 2 =
        // 270; the middle stays at 400.
        page->setFontRect(COVRectEx(t.x + (t.w - measured.w) / 2, t.y, measured.w, measured.h));
        page->setIsDefaultDescribe(false);
        return;
    }
    COVMenuFrame* f = frameAt(s);
    if (!f)
        return;
    f->setIsDefaultFrame(false);
    f->setDescribe(text.constData());
    const COVFont font = f->getFont();
    // Unlike the title, a frame's caption takes the measured rectangle as it comes, because it is
    // worked out from the frame's own rectangle.
    f->setFontRect(m->setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(),
                                          f->getDescribe()));
}

void OVMenuWindowView::textFieldEndEdit()
{
    setBottoming(false);
    m_editView->hide();
    update();
}

void OVMenuWindowView::fontSizeChanged()
{
    const int s = OVMenuDesignerState::shared().selectedIndex;
    const bool title = s == OVMenuSelectNothing;
    COVMenuFrame* f = nullptr;
    if (!editedCaption(title, s, f))
        return;
    COVFont font = captionFont(title, f);
    // The lower bound comes before the cast: -1 as an unsigned int would be a size of over four
    // thousand million.
    font.size = static_cast<unsigned int>(std::max(0, PallenorTextEditControl::currentSize()));
    storeCaptionFont(title, f, font);
    _updateTextAttr();
    update();
}

void OVMenuWindowView::showFontPanel()
{
    const OVMenuDesignerState& state = OVMenuDesignerState::shared();
    const bool title = state.selectedDescribeIndex == OVMenuSelectPageTitle;
    COVMenuFrame* f = nullptr;
    if (!editedCaption(title, state.selectedIndex, f))
        return;
    const COVFont font = captionFont(title, f);
    // The panel is made and placed once and then reused, so it reopens where the user last left
    // it.
    if (!m_fontPanel) {
        m_fontPanel = new QFontDialog(this);
        m_fontPanel->setObjectName(QStringLiteral("DVDMenuFontPanel"));
        m_fontPanel->setWindowFlag(Qt::Tool);
        // Without buttons there is nothing to confirm: each choice reaches the caption at once
        // through currentFontChanged.
        m_fontPanel->setOption(QFontDialog::NoButtons);
        m_fontPanel->setModal(false);
        connect(m_fontPanel, &QFontDialog::currentFontChanged, this, [this](const QFont& chosen) { changeFont(chosen); });
        placeBeside(m_fontPanel, this);
    }
    // Showing the caption's present font must not count as a choice. Unblocked, setCurrentFont
    // could emit currentFontChanged and send changeFont back to the caption. The block lasts until
    // the method returns.
    const QSignalBlocker quiet(m_fontPanel);
    m_fontPanel->setCurrentFont(OVFont(QString::fromUtf8(font.name), font.size));
    m_fontPanel->show();
    m_fontPanel->raise();
}

void OVMenuWindowView::changeFont(const QFont& chosen)
{
    const OVMenuDesignerState& state = OVMenuDesignerState::shared();
    const bool title = state.selectedDescribeIndex == OVMenuSelectPageTitle;
    COVMenuFrame* f = nullptr;
    if (!editedCaption(title, state.selectedIndex, f))
        return;
    // Sizes are points taken as pixels.
    const int size = chosen.pixelSize() > 0 ? chosen.pixelSize() : qRound(chosen.pointSizeF());
    COVFont font = captionFont(title, f);
    font.size = static_cast<unsigned int>(std::max(1, size));
    font.setName(chosen.family().toUtf8().constData());
    storeCaptionFont(title, f, font);
    _updateTextAttr();
    update();
}

void OVMenuWindowView::fontColorChanged()
{
    _showColorPanel();
}

void OVMenuWindowView::_showColorPanel()
{
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog(this);
        m_colorPanel->setObjectName(QStringLiteral("DVDMenuColourPanel"));
        m_colorPanel->setWindowFlag(Qt::Tool);
        // The alpha channel is offered because the stored colour has a byte for it.
        m_colorPanel->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons);
        m_colorPanel->setModal(false);
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this,
                [this](const QColor& color) { _selectedNewColor(color); });
        placeBeside(m_colorPanel, this);
    }
    m_colorPanel->show();
    m_colorPanel->raise();
}

void OVMenuWindowView::_selectedNewColor(const QColor& color)
{
    const int edited = OVMenuDesignerState::shared().selectedDescribeIndex;
    const bool title = edited == OVMenuSelectPageTitle;
    COVMenuFrame* f = nullptr;
    if (!editedCaption(title, edited, f))
        return;
    markChanged();
    // Cuts off rather than rounds: a component of 0.5 gives 127.
    const auto byte = [](double component) { return static_cast<unsigned int>(component * 255); };
    COVFont font = captionFont(title, f);
    // Packed from the high byte down as alpha, red, green, blue: full alpha and red, half green
    // and no blue give 0xFFFF7F00. The rectangle needs no new measuring, since colour does not
    // change the text's extent.
    font.color = byte(color.alphaF()) << 24 | byte(color.redF()) << 16 | byte(color.greenF()) << 8 |
                 byte(color.blueF());
    storeCaptionFont(title, f, font);
    update();
}

// Does nothing while the title is selected. appliedToAll has no such test, so there the title can
// be the source as well.
void OVMenuWindowView::sizeAppliedToAll()
{
    if (OVMenuDesignerState::shared().selectedDescribeIndex != OVMenuSelectPageTitle)
        _sizeAndNameAppliedToAll();
}

void OVMenuWindowView::colorAppliedToAll()
{
    if (OVMenuDesignerState::shared().selectedDescribeIndex != OVMenuSelectPageTitle)
        _colorAppliedToAll();
}

void OVMenuWindowView::appliedToAll()
{
    m_editView->update();
    _colorAppliedToAll();
    _sizeAndNameAppliedToAll();
}

// Gives the source caption's colour to the title and to every frame of the current page. Each font
// is read, changed in its colour alone and stored again, so names and sizes stay.
void OVMenuWindowView::_colorAppliedToAll()
{
    COVMenuTemplate* page = currentPage();
    const int edited = OVMenuDesignerState::shared().selectedDescribeIndex;
    const bool title = edited == OVMenuSelectPageTitle;
    COVMenuFrame* source = nullptr;
    if (!editedCaption(title, edited, source))
        return;
    markChanged();
    const unsigned int color = captionFont(title, source).color;
    COVFont pageFont = page->getFont();
    pageFont.color = color;
    page->setFont(pageFont);
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        COVFont font = f->getFont();
        font.color = color;
        f->setFont(font);
    }
    update();
}

// What is passed on depends on the source. From a frame, the other frames get name and size and
// the title gets the name alone; from the title, the frames get the name alone. With a source
// frame of size 24, a title of size 48 stays at 48.
void OVMenuWindowView::_sizeAndNameAppliedToAll()
{
    PallenorModel* m = model();
    COVMenuTemplate* page = currentPage();
    const int edited = OVMenuDesignerState::shared().selectedDescribeIndex;
    const bool title = edited == OVMenuSelectPageTitle;
    COVMenuFrame* source = nullptr;
    if (!editedCaption(title, edited, source))
        return;
    markChanged();
    const COVFont s = captionFont(title, source);
    if (!title) {
        COVFont pageFont = page->getFont();
        pageFont.setName(s.name);
        page->setFont(pageFont);
    }
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        COVFont font = f->getFont();
        font.setName(s.name);
        if (!title)
            font.size = s.size;
        // Another name or size changes the text's extent, so the rectangle is measured with the
        // new font inside the frame's own rectangle.
        f->setFontRect(m->setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(),
                                              f->getDescribe()));
        f->setFont(font);
    }
    update();
}

// Passes on a frame's font name alone. Every frame keeps its own size, but its rectangle is still
// measured again, since another font takes another width at the same size.
void OVMenuWindowView::_fontNameAppliedToAll()
{
    COVMenuTemplate* page = currentPage();
    COVMenuFrame* source = frameAt(OVMenuDesignerState::shared().selectedDescribeIndex);
    if (!page || !source)
        return;
    markChanged();
    const COVFont s = source->getFont();
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        COVFont font = f->getFont();
        font.setName(s.name);
        f->setFontRect(model()->setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(),
                                                    f->getDescribe()));
        f->setFont(font);
    }
    update();
}

void OVMenuWindowView::_showSizePanel()
{
    m_editView->show();
    m_editView->raise();
}

void OVMenuWindowView::_InitTextEdit()
{
    QLineEdit* input = m_textEdit->textInput();
    input->setReadOnly(false);
    input->setFrame(true);
}
