#pragma once
// One tab of the strip: its view, thumbnail, delete button and in-place
// title editor. Main thread only.
#include "OVTabLabelItem.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class LVImageViewForControl;
class LVInlineEditField;
class OVTablabelItemControl;
class QToolButton;

// What a tab reports to its strip.
class OVTablabelItemControlDelegate {
public:
    virtual ~OVTablabelItemControlDelegate() = default;
    virtual void OVTablabelItemControlClickTabitem(OVTablabelItemControl* /*item*/) {}
    virtual void OVTablabelItemControlDoubleClicked(OVTablabelItemControl* /*item*/) {}
    virtual void OVTablabelItemControlDeleteTabitem(OVTablabelItemControl* /*item*/) {}
    // true accepts the new title.
    virtual bool OVTablabelItemControlTextEditTabitem(const QString& /*id*/, const QString& /*name*/)
    {
        return false;
    }
    virtual bool OVTablabelItemControlNameIsLegal(const QString& /*name*/) { return true; }
    virtual void OVTablabelItemControlClickThumbImage() {}
    virtual void OVTablabelItemControlDoubleClickedThumbImage() {}
};

class OVTablabelItemControl : public QObject, public OVTablabelItemDelegate {
    Q_OBJECT
public:
    explicit OVTablabelItemControl(QObject* parent = nullptr);
    // Takes the tab's view down with it.
    ~OVTablabelItemControl() override;

    const QString& identifer() const { return m_identifer; }
    void setIdentifer(const QString& id) { m_identifer = id; }
    qint64 selItem() const { return m_selItem; }
    void setSelItem(qint64 n) { m_selItem = n; }
    const QString& editName() const { return m_editName; }
    void setEditName(const QString& name) { m_editName = name; }
    OVTabLabelItem* itemView() const { return m_itemView; }
    QToolButton* deleteButton() const { return m_mDeleteBtn; }
    LVInlineEditField* editField() const { return m_editField; }
    LVImageViewForControl* thumbImageView() const { return m_thumbImageView; }
    void setDelegate(OVTablabelItemControlDelegate* delegate) { m_delegate = delegate; }

    // A null image is ignored.
    void setTabitemThumbImage(const QImage& image);
    void deleteItem();
    // Ends an in-place rename.
    void editItem();
    // Shows the editor over the title with text.
    void beginEditing(const QString& text);
    void hideEditField();

    // OVTablabelItemDelegate
    void OVTablabelItemEdited() override;
    void OVTablabelItemClickThumbImage(const COVPointEx& point) override;
    void OVTablabelItemDoubleClick(const COVPointEx& point) override;
    bool OVTablabelItemTextFieldIsHidden() override;

private:
    QString m_identifer;
    qint64 m_selItem = 0;
    QString m_editName;
    QPointer<OVTabLabelItem> m_itemView;
    QToolButton* m_mDeleteBtn = nullptr;
    LVInlineEditField* m_editField = nullptr;
    LVImageViewForControl* m_thumbImageView = nullptr;
    OVTablabelItemControlDelegate* m_delegate = nullptr;
};
