#pragma once
// The output format chooser: a pop-up menu whose one item is a panel with a
// search field, an outline of categories and profiles, and a table of file
// formats read from the catalogue file. The chosen format goes to the
// delegate as texts: its untranslated name, its profile's id and its own id.
// Main thread only.
#include "ExportFormatRules.h"
#include "ProfilorExport.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class OVExportFormat;

class PROFILOR_EXPORT OVExportFormatDelegate {
public:
    virtual ~OVExportFormatDelegate() = default;
    // Optional: does nothing unless overridden.
    virtual void didSelectedItem(OVExportFormat* chooser, const std::string& name, const std::string& profileId,
                                 const std::string& formatId);
};

class PROFILOR_EXPORT OVExportFormat : public QObject {
public:
    // Builds the panel and the pop-up menu; the translations are the catalogue's name table.
    OVExportFormat();
    ~OVExportFormat() override;

    // Reads the catalogue at path (the shipped one when path is null or no
    // file is there) and shows the subtree subtreeId names ("ALL" for all).
    // False for a file that is not a well-formed catalogue or an unknown id.
    bool InitWithDocument(const char* path, const char* subtreeId);
    // The pop-up for a button's menu; owned by the chooser.
    QMenu* getMenu() const { return popuMenu; }
    // Selects the outline row of profileId and the table row of formatId;
    // the delegate hears of the format so chosen.
    void setSelectedid(const std::string& profileId, const std::string& formatId);

    void setDelegate(OVExportFormatDelegate* d) { m_delegate = d; }
    OVExportFormatDelegate* delegate() const { return m_delegate; }

    int getProfileID() const;
    int getformateID() const;
    const std::string& getformateName() const { return formatName; }

    // "<Profilor's resource folder>/<name>.png"; null image when missing.
    static QImage GetResourceImage(const QString& name);
    // The name table's text for text, or text itself.
    static QString getLocaleLanguage(const QString& text);

    // The panel and its parts, for hosting and tests.
    QWidget* menuView = nullptr;
    QLineEdit* searchTxt = nullptr;
    QWidget* leftview = nullptr;
    QTreeWidget* outlineView = nullptr;
    QWidget* rightview = nullptr;
    QTableWidget* tableViewer = nullptr;

    int nodeIndex() const { return m_subtree.kind; }
    // The formats the table shows, in row order.
    const std::vector<xmlNode*>& aryFormatList() const { return m_formats; }

protected:
    // Row heights follow the table's width, as the table lays its rows out.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void layoutForKind();
    void settleLayout();
    void reloadOutline();
    void reloadTable();
    void applyRowHeights();
    void outlineSelectionChanged();
    void tableSelectionChanged();
    // Keys inside the panel: the menu would otherwise take the ones the
    // focused part does not use (Tab, Return, the arrows in the search field).
    bool panelKey(QWidget* part, int key, Qt::KeyboardModifiers mods);
    // The table's row moved by keys, shown but not yet chosen (Return chooses).
    void browseTo(int row);
    void chooseRow(int row);
    void focusPart(int step);
    xmlNode* selectedOutlineElement() const;
    std::vector<QTreeWidgetItem*> visibleOutlineItems() const;
    QTreeWidgetItem* itemForElement(const xmlNode* element) const;

    QMenu* popuMenu = nullptr;
    xmlDocPtr document = nullptr;
    profilor::chooser::Subtree m_subtree;
    std::string subID;
    std::vector<xmlNode*> m_formats;
    std::string profileID, formatID, formatName;
    int totalHeight = 0;
    bool bChange = false;
    bool m_reloading = false; // the table's tag 1: its selection handler ignores the reload
    bool m_browsing = false;  // a row selected by the arrows: not chosen until Return
    OVExportFormatDelegate* m_delegate = nullptr;
};
