#pragma once
// The designer's music field: the file name of the page's music, read only,
// with a small delete button at its right end shown while the pointer is over
// a field that has a value. The tool tip is the file's full path. With a value
// it is a Tab stop, and Delete there does what the button does.
// Main thread only.
#include "PallenorExport.h"

#include <QLineEdit>

#include <functional>

class QToolButton;

class PALLENOR_EXPORT OVMenuMusicField : public QLineEdit {
    Q_OBJECT
public:
    explicit OVMenuMusicField(QWidget* parent = nullptr);
    ~OVMenuMusicField() override;

    // Makes the delete button for the field's present width: 18 x 18, 2 from
    // the right edge and 2 above the bottom, hidden.
    void awakeFromNib();
    bool hasValue() const { return !text().isEmpty(); }
    void setDelBtnAction(std::function<void()> action) { m_action = std::move(action); }
    QString fullPath() const { return m_fullPath; }
    void setFullPath(const QString& path) { m_fullPath = path; }
    QToolButton* deleteButton() const { return m_delBtn; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QToolButton* m_delBtn = nullptr;
    QImage m_delImage;
    QString m_fullPath;
    std::function<void()> m_action;
};
