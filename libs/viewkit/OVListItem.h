#pragma once
// One row of the editable two-level list (OVListView): a parent row (type 0)
// or a child row (type 1); the list's "Add item" rows are rows of the same
// class with the add-row flag set. A row draws its selection background, its
// image and its title, keeps its child rows when it is a parent row, can
// carry a small delete button at its right end, and reports clicks, title
// changes and delete-button presses to the list that shows it.
//
// A parent row owns its child rows (deleting it deletes them). The parent
// link, the list link and the title attributes are borrowed. Geometry is in
// the old lower-left convention: frame() is the row's place in the list,
// measured from the list's bottom edge. Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVUIFont.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class OVListView;
class QToolButton;

class OVListItem : public QWidget {
    Q_OBJECT
public:
    explicit OVListItem(QWidget* parent = nullptr);
    explicit OVListItem(const QString& title, const QImage& image = QImage(), QWidget* parent = nullptr);
    ~OVListItem() override;

    // Back to the values after creation (title and image kept).
    void setDefaultData();

    QString getTitle() const { return m_title; }
    QImage getImage() const { return m_itemImage; }
    int getType() const { return m_type; }
    OVListItem* getParentItem() const { return m_parentItem; }
    int64_t getChildCount() const { return int64_t(m_childItemArray.size()); }
    OVListItem* getChildItemByIndex(int64_t index) const;
    // The first child whose title equals text (case-sensitive); null for a null text.
    OVListItem* getchildItemByTitle(const QString& text) const;
    int64_t getChildIndex(const OVListItem* child) const;
    bool getIsSelect() const { return m_isSelect; }
    bool getHasDeleteBtn() const { return m_hasDeleteBtn; }
    bool getISCustomItem() const { return m_isCustomItem; }
    OVListView* getListView() const { return m_listView; }
    const OVTextAttributes* getFontAttributes() const { return m_fontAttribute; }
    // The title font (the old accessor had no caller).
    QFont getFont() const;

    // Asks the list first; a null title clears it and answers false.
    bool setTitle(const QString& title);
    // A null image clears it and answers false.
    bool setImage(const QImage& image);
    bool setType(int type);
    // Only a child row takes a parent row (or null, which clears the link).
    bool setParentItem(OVListItem* parent);
    // Only a parent row takes child rows; the row takes ownership of child.
    bool addChildItem(OVListItem* child);
    bool insertItem(OVListItem* child, int64_t index);
    // The child leaves the array and is deleted (later, so that a row whose
    // own event led here is not deleted under it).
    bool removeChildItemByIndex(int64_t index);
    // Takes the child out of the array without deleting it; false when it is not a child.
    bool takeChildItem(OVListItem* child);
    bool clearChildItem() { return false; }
    void setListView(OVListView* list) { m_listView = list; }
    // Borrowed: the owner keeps the attributes alive.
    void setFontAttributes(const OVTextAttributes* attributes) { m_fontAttribute = attributes; }
    void setIsCustomItem(bool custom) { m_isCustomItem = custom; }
    void setSelect(bool select);
    void setHasDeleteBtn(bool has);

    // The place in the list (lower-left); the list turns it into the widget's geometry.
    const COVRectEx& frame() const { return m_frame; }
    void setFrame(const COVRectEx& frame) { m_frame = frame; }

    QToolButton* deleteButton() const { return m_deleteBtn; }
    void createDeleteBtn();
    void restButtonPosition();
    void clickDeleteBtn();
    // Delete button origin in a row of w x h (lower-left): 3 from the right, centred.
    static COVPointEx deleteButtonOrigin(double w, double h) { return COVPointEx(w - 20 - 3, (h - 20) / 2); }

    // Where the list's edit field goes, in the list's (lower-left) coordinates.
    COVRectEx getEditRect() const;
    static COVRectEx editRect(const COVRectEx& frame, bool hasImage, bool hasDeleteBtn);
    // The image box at (0, 0): its larger side equals the row's height h.
    static COVRectEx imageBox(double imageWidth, double imageHeight, double h);

    QColor selectColor() const { return m_selectColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void mouseDown(int clickCount);

    int m_type = 0;
    QString m_title;
    OVListItem* m_parentItem = nullptr;
    QList<QPointer<OVListItem>> m_childItemArray;
    QToolButton* m_deleteBtn = nullptr;
    QImage m_itemImage;
    bool m_hasDeleteBtn = false;
    bool m_isSelect = false;
    bool m_isMoseOver = false;
    QColor m_moseOvercolor;
    QColor m_selectColor;
    OVListView* m_listView = nullptr;
    const OVTextAttributes* m_fontAttribute = nullptr;
    bool m_isCustomItem = false;
    COVRectEx m_frame;
};
