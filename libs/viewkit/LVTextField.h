#pragma once
// A text field that carries out Command (Ctrl) with x, c, v and a itself, as
// cut, copy, paste and select-all sent to the focus widget of its window.
// Any other modifier with them (Shift, Alt, Meta, Caps Lock) and every other
// key go to the line edit's own handling. Main thread only.
#include <QLineEdit>

class LVTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit LVTextField(QWidget* parent = nullptr);
    ~LVTextField() override;

    // The routing; true when handled here.
    bool performKeyEquivalent(QKeyEvent* event);
    // The edit action for a key, or null: "cut", "copy", "paste", "selectAll".
    static const char* editActionForKey(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
