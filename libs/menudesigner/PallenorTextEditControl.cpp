/*
 * Builds the floating panel in which a menu caption is edited and reports what the user does there
 * to a delegate. The control changes no caption itself: its handlers pass on messages without
 * arguments, and a chosen font size is first put into the shared designer state, where the
 * delegate can read it. Typing is reported as a start, a change for each edit and an end, with
 * m_editing marking whether the start was already sent.
 */
#include "PallenorTextEditControl.h"

#include "OVMenuDesignerState.h"

#include <LVFocusRing.h>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int kPanelWidth = 360;
constexpr int kPanelHeight = 100;
// The order matters, since the position in the pop-up is stored as currentIndex: size 12 has index
// 5.
const int kSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 72};

// The leading digits of a title, 0 when it has none.
int leadingNumber(const QString& title)
{
    int value = 0;
    for (QChar c : title) {
        // The bound stops reading long before an int could overflow; value never exceeds 1000009.
        // "24 pt" gives 24.
        if (!c.isDigit() || value > 100000)
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

} // namespace

OVMenuTextEditView::OVMenuTextEditView(QWidget* parent)
    : QWidget(parent)
{
    // Without this the corners outside the rounded panel would not let the canvas show through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void OVMenuTextEditView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(path, QColor::fromRgbF(1, 1, 0, 0.5));
}

// Accepting the press keeps a click between the fields from travelling on to the parent widget
// beneath the panel. The double click below is held back for the same reason.
void OVMenuTextEditView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void OVMenuTextEditView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

PallenorTextEditControl::PallenorTextEditControl(QWidget* parent)
{
    // The panel is a child of parent, but the control is not: its base gets no parent, so whoever
    // creates the control looks after its lifetime.
    m_view = new OVMenuTextEditView(parent);
    m_view->setObjectName("DVDMenuTextEditView");
    m_view->resize(kPanelWidth, kPanelHeight);
    m_view->hide();
    m_textInput = new QLineEdit(m_view);
    m_sizePopUp = new QComboBox(m_view);
    for (int size : kSizes)
        m_sizePopUp->addItem(QString::number(size));
    m_fontButton = new QPushButton(QStringLiteral("Font…"), m_view);
    m_fontColor = new QPushButton(QStringLiteral("Colour…"), m_view);
    m_color = new QPushButton(m_view);
    m_color->setFixedWidth(24);
    m_sizeToAll = new QPushButton(QStringLiteral("Size to All"), m_view);
    m_colorToAll = new QPushButton(QStringLiteral("Colour to All"), m_view);
    m_allToAll = new QPushButton(QStringLiteral("Apply to All"), m_view);

    // The object names let the widgets be found from code, and the accessible names are read by
    // assistive tools. The colour well has no text, so its accessible name is its only label.
    const std::pair<QWidget*, std::pair<const char*, const char*>> names[] = {
        {m_textInput, {"DVDMenuCaptionField", "Caption"}},
        {m_sizePopUp, {"DVDMenuCaptionSize", "Size"}},
        {m_fontButton, {"DVDMenuFontButton", "Font"}},
        {m_fontColor, {"DVDMenuColourButton", "Colour"}},
        {m_color, {"DVDMenuColourWell", "Caption Colour"}},
        {m_sizeToAll, {"DVDMenuSizeToAll", "Size to All"}},
        {m_colorToAll, {"DVDMenuColourToAll", "Colour to All"}},
        {m_allToAll, {"DVDMenuApplyToAll", "Apply to All"}},
    };
    for (const auto& [widget, name] : names) {
        widget->setObjectName(QString::fromLatin1(name.first));
        widget->setAccessibleName(QString::fromLatin1(name.second));
        LVShowFocusRing(widget);
    }

    auto* grid = new QGridLayout(m_view);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    grid->addWidget(m_textInput, 0, 0, 1, 4);
    grid->addWidget(m_sizePopUp, 1, 0);
    grid->addWidget(m_fontButton, 1, 1);
    grid->addWidget(m_fontColor, 1, 2);
    grid->addWidget(m_color, 1, 3);
    grid->addWidget(m_sizeToAll, 2, 0);
    grid->addWidget(m_colorToAll, 2, 1);
    grid->addWidget(m_allToAll, 2, 2, 1, 2);

    connect(m_sizeToAll, &QPushButton::clicked, this, [this] { sizeAppliedToAll(); });
    connect(m_colorToAll, &QPushButton::clicked, this, [this] { colorAppliedToAll(); });
    connect(m_allToAll, &QPushButton::clicked, this, [this] { appliedToAll(); });
    connect(m_fontButton, &QPushButton::clicked, this, [this] { fontPanel(); });
    connect(m_fontColor, &QPushButton::clicked, this, [this] { fontColorChanged(); });
    connect(m_color, &QPushButton::clicked, this, [this] { colorClicked(); });
    // activated is emitted for a choice by the user and not when code sets the index, so showing
    // another caption's size does not report a change.
    connect(m_sizePopUp, &QComboBox::activated, this, [this] { fontSizeChanged(m_sizePopUp); });
    // Only the user's typing is a change; setText from the canvas is not.
    connect(m_textInput, &QLineEdit::textEdited, this, [this] {
        // Only the first edit of a session sends textFieldWillEdit, and it goes out before the
        // change itself is reported.
        if (!m_editing) {
            m_editing = true;
            textFieldWillEdit();
        }
        textDidChange();
    });
    // Emitted on Return or when the field loses focus. Return without typing also sends the end
    // message, so it can arrive without a start.
    connect(m_textInput, &QLineEdit::editingFinished, this, [this] {
        m_editing = false;
        textFieldEndEdit();
    });
    m_textInput->installEventFilter(this);
}

PallenorTextEditControl::~PallenorTextEditControl() = default;

// Focus entering the field opens a new session, so the next edit reports a start again. The event
// is then passed to the base class and still reaches the field.
bool PallenorTextEditControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textInput && event->type() == QEvent::FocusIn)
        m_editing = false;
    return QObject::eventFilter(watched, event);
}

// Reads the shared state, so the result is the value stored there last and not necessarily what
// the pop-up shows now.
int PallenorTextEditControl::currentSize()
{
    return OVMenuDesignerState::shared().currentSize;
}

int PallenorTextEditControl::currentIndex()
{
    return OVMenuDesignerState::shared().currentIndex;
}

// Calls the delegate only if one is set and it says it handles the message; otherwise the action
// is dropped silently.
void PallenorTextEditControl::send(PallenorTextEditMessage message, void (PallenorTextEditDelegate::*member)())
{
    if (m_delegate && m_delegate->respondsTo(message))
        (m_delegate->*member)();
}

void PallenorTextEditControl::sizeAppliedToAll()
{
    send(PallenorTextEditMessage::SizeAppliedToAll, &PallenorTextEditDelegate::sizeAppliedToAll);
}

void PallenorTextEditControl::colorAppliedToAll()
{
    send(PallenorTextEditMessage::ColorAppliedToAll, &PallenorTextEditDelegate::colorAppliedToAll);
}

void PallenorTextEditControl::appliedToAll()
{
    send(PallenorTextEditMessage::AppliedToAll, &PallenorTextEditDelegate::appliedToAll);
}

// Unlike the messages sent through send, this one does not ask respondsTo first and needs only a
// delegate.
void PallenorTextEditControl::fontPanel()
{
    if (m_delegate)
        m_delegate->showFontPanel();
}

void PallenorTextEditControl::fontColorChanged()
{
    send(PallenorTextEditMessage::FontColorChanged, &PallenorTextEditDelegate::fontColorChanged);
}

void PallenorTextEditControl::fontSizeChanged(QComboBox* sender)
{
    if (!m_delegate || !m_delegate->respondsTo(PallenorTextEditMessage::FontSizeChanged) || !sender)
        return;
    // The size and index are stored before the call, because the message carries no values and the
    // delegate has to read them from the state. Without a listening delegate the state stays as it
    // was.
    OVMenuDesignerState& state = OVMenuDesignerState::shared();
    state.currentSize = leadingNumber(sender->currentText());
    state.currentIndex = sender->currentIndex();
    m_delegate->fontSizeChanged();
}

void PallenorTextEditControl::textDidChange()
{
    send(PallenorTextEditMessage::TextDidChange, &PallenorTextEditDelegate::textDidChange);
}

void PallenorTextEditControl::textFieldWillEdit()
{
    send(PallenorTextEditMessage::TextFieldWillEdit, &PallenorTextEditDelegate::textFieldWillEdit);
}

void PallenorTextEditControl::textFieldEndEdit()
{
    send(PallenorTextEditMessage::TextFieldEndEdit, &PallenorTextEditDelegate::textFieldEndEdit);
}
