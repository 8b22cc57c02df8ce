#pragma once
// Small interface classes kept for the windows that name them.
#include <QComboBox>
#include <QValidator>

class LVView;
class QWidget;

// A combo box that paints nothing of its own.
class LVComboBoxCell : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Accepts ASCII digits only ("" included); anything else is refused at
// once, never left as intermediate.
class LVNumberFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A plain holder of a view and a window.
class LVImportSlideSeting {
public:
    LVView* m_view = nullptr;
    QWidget* m_wnd = nullptr;
};
