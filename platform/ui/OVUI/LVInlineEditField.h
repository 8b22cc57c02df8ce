#pragma once
// The one-line title editor laid over a row of a list. An edit ends on Return
// (or Enter), on Tab and whenever the field loses the keyboard focus, also
// when the text was not changed; Escape puts the text the edit began with
// back and then ends it the same way. The owner decides in onEndEditing what
// ending means (take the text, close the field); it answers false to keep
// the field editing. A popup taking the focus for a moment (the field's own
// context menu) does not end the edit. The one title editor of every list
// and grid. Main thread only.
#include "OVUIExport.h"

#include <QLineEdit>

#include <functional>

class OVUI_EXPORT LVInlineEditField : public QLineEdit {
    Q_OBJECT
public:
    explicit LVInlineEditField(QWidget* parent = nullptr);
    ~LVInlineEditField() override;

    // Sets the text, shows the field and gives it the keyboard focus.
    void beginEditing(const QString& text);
    // The text this edit began with.
    const QString& startText() const { return m_startText; }

    // Called when the user ends the edit; not called again while it runs.
    void setOnEndEditing(std::function<bool()> onEnd) { m_onEnd = std::move(onEnd); }
    // Ends the edit as Return does; the answer of onEndEditing, false when
    // none is set or an end is already running.
    bool endEditing();
    // True while onEndEditing runs for an Escape: the text is the start text
    // again, and an owner that reports nothing for a cancelled edit can tell.
    bool endedByEscape() const { return m_escaped; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::function<bool()> m_onEnd;
    QString m_startText;
    bool m_ending = false;
    bool m_escaped = false;
};
