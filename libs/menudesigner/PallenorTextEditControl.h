#pragma once
// The caption editor: a small panel in which the user types a caption and
// picks its size, font and colour. The editor holds no caption and changes
// no page: each user action goes to its delegate (the menu canvas) as a
// message without arguments. Main thread only.
#include "PallenorExport.h"

#include <QObject>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// The panel: a rounded rectangle (radii 6) of half-transparent yellow.
class PALLENOR_EXPORT OVMenuTextEditView : public QWidget {
public:
    explicit OVMenuTextEditView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press on the panel's own background stays with the panel, so the
    // canvas beneath does not take it as a press that ends the editing.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A plain view that draws nothing.
class PALLENOR_EXPORT OVMenuTextView : public QWidget {
public:
    explicit OVMenuTextView(QWidget* parent = nullptr) : QWidget(parent) {}
};

enum class PallenorTextEditMessage {
    TextDidChange,
    TextFieldWillEdit,
    TextFieldEndEdit,
    FontSizeChanged,
    FontColorChanged,
    SizeAppliedToAll,
    ColorAppliedToAll,
    AppliedToAll,
};

// showFontPanel is required and always sent. The others are optional: the
// editor sends one only when respondsTo answers true for it (the size is
// stored only for a delegate that answers fontSizeChanged).
class PALLENOR_EXPORT PallenorTextEditDelegate {
public:
    virtual ~PallenorTextEditDelegate() = default;
    virtual void showFontPanel() = 0;
    virtual bool respondsTo(PallenorTextEditMessage) const { return false; }
    virtual void textDidChange() {}
    virtual void textFieldWillEdit() {}
    virtual void textFieldEndEdit() {}
    virtual void fontSizeChanged() {}
    virtual void fontColorChanged() {}
    virtual void sizeAppliedToAll() {}
    virtual void colorAppliedToAll() {}
    virtual void appliedToAll() {}
};

class PALLENOR_EXPORT PallenorTextEditControl : public QObject {
public:
    // The panel is made hidden as a child of parent (the view tree it lives in).
    explicit PallenorTextEditControl(QWidget* parent = nullptr);
    ~PallenorTextEditControl() override;

    void setDelegate(PallenorTextEditDelegate* delegate) { m_delegate = delegate; }
    PallenorTextEditDelegate* delegate() const { return m_delegate; }
    void setTextInput(QLineEdit* input) { m_textInput = input; }
    QLineEdit* textInput() const { return m_textInput; }
    void setView(OVMenuTextEditView* view) { m_view = view; }
    OVMenuTextEditView* view() const { return m_view; }
    QComboBox* sizePopUp() const { return m_sizePopUp; }
    QPushButton* fontButton() const { return m_fontButton; }
    QPushButton* fontColorButton() const { return m_fontColor; }
    QPushButton* colorButton() const { return m_color; }
    QPushButton* sizeToAllButton() const { return m_sizeToAll; }
    QPushButton* colorToAllButton() const { return m_colorToAll; }
    QPushButton* allToAllButton() const { return m_allToAll; }
    // The size last chosen in the pop-up and its item index (process-wide).
    static int currentSize();
    static int currentIndex();

    // Actions of the panel's controls.
    void sizeAppliedToAll();
    void colorAppliedToAll();
    void appliedToAll();
    void fontPanel();
    void fontColorChanged();
    void fontSizeChanged(QComboBox* sender);
    void colorClicked() {}
    // The text field's notifications.
    void textDidChange();
    void textFieldWillEdit();
    void textFieldEndEdit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(PallenorTextEditMessage message, void (PallenorTextEditDelegate::*member)());

    PallenorTextEditDelegate* m_delegate = nullptr;
    OVMenuTextEditView* m_view = nullptr;
    QLineEdit* m_textInput = nullptr;
    QComboBox* m_sizePopUp = nullptr;
    QPushButton* m_fontButton = nullptr;
    QPushButton* m_fontColor = nullptr;
    QPushButton* m_color = nullptr;
    QPushButton* m_sizeToAll = nullptr;
    QPushButton* m_colorToAll = nullptr;
    QPushButton* m_allToAll = nullptr;
    bool m_editing = false; // an edit began since the field took the focus
};
