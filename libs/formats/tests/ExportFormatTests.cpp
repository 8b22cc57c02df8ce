// The format chooser: its rules over a small catalogue, the widget on it,
// and agreement with the catalogue model over the shipped file.
#include "CatalogueFixture.h"
#include "ExportFormatRecorder.h"

#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"
#include "OVExportFormat.h"
#include "OVExportFormatCell.h"

#include "OVCoreLib/COVResourceLoad.h"
#include "OVFormatContext.h"
#include "OVUITestSupport.h"

#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cmath>

using namespace profilor::chooser;
using namespace profilor_test;

namespace {

// Name, id and description are pasted into the XML unescaped, so they must not hold markup
// characters such as & or <. The element name is a parameter so that a caller can spell it in
// another case.
std::string format(const char* id, const char* name, const char* description, const char* element = "FileFormat")
{
    std::string f = std::string("<") + element + " name=\"" + name + "\" id=\"" + id + "\" iconid=\"fmt_mp4\" langID=\"0\">";
    // Null leaves the Description element out altogether; adding a null pointer to a std::string
    // would be undefined. Text that is given gets two spaces before it and a newline after it.
    if (description)
        f += std::string("<Description langID=\"0\">  ") + description + "\n</Description>";
    return f + "<MuxerID>1</MuxerID></" + element + ">";
}

// A category with one profile, one with two; format 7 in two profiles; an
// element name in another case; a name with a translation; descriptions of
// several lengths.
std::string fixtureXml()
{
    // Document order is 7, 8 in profile 1, then 9, 7 in profile 2, then 11 in profile 3. The lists
    // and row numbers expected below follow from this order, so moving an entry here changes them.
    // Beta's closing tag is lower-case like its opening tag, because XML names must match exactly.
    return "<?xml version=\"1.0\"?><ZiravevFileFormat version=\"1\">"
           "<Category name=\"Single\" id=\"10\" iconid=\"cat_general\" langID=\"0\">"
           "<Profile name=\"Solo\" id=\"1\" iconid=\"prof_common\" langID=\"0\">"
        + format("7", "H264 MP4", "Short.")
        + format("8", "MPEG-2 Program", "A long description that goes on and on so that it needs several lines in a narrow table.")
        + "</Profile></Category>"
          "<Category name=\"Double\" id=\"20\" iconid=\"cat_web\" langID=\"0\">"
          "<Profile name=\"Alpha\" id=\"2\" iconid=\"prof_common\" langID=\"0\">"
        + format("9", "WAV", "Sound.") + format("7", "MP3 Audio", "Again seven.")
        + "</Profile><profile name=\"Beta\" id=\"3\" iconid=\"prof_common\" langID=\"0\">"
        + format("11", "Mp4 Plain", nullptr, "fileformat") + "</profile></Category></ZiravevFileFormat>";
}

// Keeps the order and any duplicates of the input, so comparing the result checks the sequence of
// the formats and not only which ones are there.
std::vector<std::string> names(const std::vector<xmlNode*>& formats)
{
    std::vector<std::string> out;
    for (const xmlNode* f : formats)
        out.push_back(attributeText(f, "name"));
    return out;
}

// Owns the parsed tree. Nodes and subtrees taken from it point into it, so it has to outlive them,
// and it must not be copied, since each copy would free the same tree.
struct Doc {
    // Text that is not well-formed leaves doc null, and xmlFreeDoc accepts that. XML_PARSE_NONET
    // keeps the parser off the network.
    explicit Doc(const std::string& xml) { doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET); }
    ~Doc() { xmlFreeDoc(doc); }
    xmlDocPtr doc = nullptr;
};

using Recorder = ChoiceRecorder;

// A name table with one translation, loaded for the chooser while alive.
struct Translations {
    // Writes one entry, stored name and translation parted by a tab. The load is a static call, so
    // the table reaches a chooser without being handed to it.
    Translations()
    {
        const std::string path = zido::test::makeTempFolder("names") + "/localizedformat.strings";
        zido::test::writeFile(path, "WAV\tWave Sound\n");
        COVProfileMgr::loadLocalizedStrings(path.c_str());
    }
    ~Translations() { COVProfileMgr::destroyProfileMgr(); }
};

// Looks up ids at each level of the tree, then checks the outline built from the whole catalogue.
TEST(ExportFormatRules, SubtreesOfIds)
{
    Doc d(fixtureXml());
    ASSERT_NE(d.doc, nullptr);
    struct Case {
        const char* id;
        bool found;
        Kind kind;
        const char* rootName;
    };
    // For a format id the expected root is the profile around it, so 9 gives Alpha and not WAV.
    // Format 11 lies in elements spelled in lower case, so finding it also shows that case is
    // ignored. In the last entry only the false counts; the loop goes on before it reads the kind
    // and name.
    const Case cases[] = {
        {"ALL", true, kWholeCatalogue, "ZiravevFileFormat"}, {"10", true, kCategory, "Single"},
        {"20", true, kCategory, "Double"},                   {"3", true, kProfile, "Beta"},
        {"9", true, kFormat, "Alpha"},                        {"11", true, kFormat, "Beta"},
        {"999", false, kWholeCatalogue, ""},
    };
    for (const Case& c : cases) {
        const auto s = findSubtree(d.doc, c.id);
        ASSERT_EQ(s.has_value(), c.found) << c.id;
        if (!s)
            continue;
        EXPECT_EQ(s->kind, c.kind) << c.id;
        // The catalogue's root element carries no name attribute, so its element name is compared
        // instead.
        const std::string name = c.kind == kWholeCatalogue ? reinterpret_cast<const char*>(s->root->name)
                                                           : attributeText(s->root, "name");
        EXPECT_EQ(name, c.rootName) << c.id;
    }
    // Only a category with more than one profile opens.
    const auto all = findSubtree(d.doc, "ALL");
    const std::vector<xmlNode*> rows = outlineRows(*all);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(isExpandable(rows[0]));
    EXPECT_TRUE(isExpandable(rows[1]));
    // Alpha and Beta; the second is written as a lower-case profile element and must be counted
    // too.
    EXPECT_EQ(outlineChildren(rows[1]).size(), 2u);
}

TEST(ExportFormatRules, TableContents)
{
    Doc d(fixtureXml());
    const Subtree all = *findSubtree(d.doc, "ALL");
    // Adds a category named All with no id and no children, so the formats expected for it further
    // down can only come from the whole catalogue. The node belongs to the tree, and Doc frees it
    // with the rest.
    xmlNode* pseudo = xmlNewChild(all.root, nullptr, BAD_CAST "Category", nullptr);
    xmlSetProp(pseudo, BAD_CAST "name", BAD_CAST "All");
    const std::vector<xmlNode*> rows = outlineRows(all);
    xmlNode* single = rows[0];
    xmlNode* twoProfiles = rows[1];
    xmlNode* beta = outlineChildren(twoProfiles)[1];
    struct Case {
        const char* search;
        xmlNode* selected;
        std::vector<std::string> names;
    };
    // Results come in document order. "mp" matches whatever the case: it finds MPEG-2 Program and
    // Mp4 Plain but not WAV. Format 7 occurs under two names in two profiles, and both entries
    // stay in the list.
    const Case cases[] = {
        {"mp", single, {"H264 MP4", "MPEG-2 Program", "MP3 Audio", "Mp4 Plain"}}, // the outline is ignored
        {"", single, {"H264 MP4", "MPEG-2 Program"}},                              // a one-profile category
        {"", twoProfiles, {"WAV", "MP3 Audio", "Mp4 Plain"}},                      // all its profiles
        {"", beta, {"Mp4 Plain"}},                                                // a profile row
        {"", pseudo, {"H264 MP4", "MPEG-2 Program", "WAV", "MP3 Audio", "Mp4 Plain"}},
        {"", nullptr, {}},
        {"wave", single, {}}, // the untranslated names are searched
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(tableFormats(all, "ALL", c.search, c.selected)), c.names) << c.search;
    // One format inside its profile.
    const Subtree one = *findSubtree(d.doc, "9");
    // Alpha also holds a format 7, but the id "9" passed in narrows the selected profile to the
    // one format asked for.
    EXPECT_EQ(names(tableFormats(one, "9", "", outlineRows(one)[0])), std::vector<std::string> {"WAV"});
}

TEST(ExportFormatRules, SelectingByIds)
{
    Doc d(fixtureXml());
    // The set plays the part of the widget's open rows. outlineRowForProfile reads it through
    // isExpanded and opens a row through expand, so the test can see which nodes were opened.
    std::set<const xmlNode*> expanded;
    auto isExpanded = [&](const xmlNode* n) { return expanded.count(n) > 0; };
    auto expand = [&](const xmlNode* n) { expanded.insert(n); };
    EXPECT_EQ(outlineRowForProfile(d.doc, "1", isExpanded, expand), 0); // the one-profile category's row
    EXPECT_TRUE(expanded.empty());
    // A category's id is accepted as well and gives the category's own row.
    EXPECT_EQ(outlineRowForProfile(d.doc, "20", isExpanded, expand), 1);
    // Double is at r = 1 and Beta is its child j = 1. The rows are Single 0, Double 1, Alpha 2,
    // Beta 3.
    EXPECT_EQ(outlineRowForProfile(d.doc, "3", isExpanded, expand), 1 + 1 + 1); // r + j + 1
    EXPECT_EQ(expanded.size(), 1u);
    // An unknown id falls back to the first row, so a result of 0 does not by itself mean that the
    // id was found.
    EXPECT_EQ(outlineRowForProfile(d.doc, "nothing", isExpanded, expand), 0);
    // The row is counted within the profile that holds the format: 8 comes second in Solo.
    EXPECT_EQ(tableRowForFormat(d.doc, "8"), 1);
    EXPECT_EQ(tableRowForFormat(d.doc, "7"), 0);  // its first occurrence
    EXPECT_EQ(tableRowForFormat(d.doc, "11"), 0); // found through the other-case element name
    EXPECT_EQ(tableRowForFormat(d.doc, "404"), 0);

    // With a second category expanded before it, its rows count.
    const std::string twoOpen = "<Z><Category id=\"a\"><Profile id=\"p1\"/><Profile id=\"p2\"/></Category>"
                                "<Category id=\"b\"><Profile id=\"q1\"/><Profile id=\"q2\"/></Category></Z>";
    Doc e(twoOpen);
    std::set<const xmlNode*> open;
    auto isOpen = [&](const xmlNode* n) { return open.count(n) > 0; };
    auto doOpen = [&](const xmlNode* n) { open.insert(n); };
    EXPECT_EQ(outlineRowForProfile(e.doc, "p2", isOpen, doOpen), 2);
    // Category b is at index 1, the two open profiles of a add 2, q1 is child 0, and 1 steps past
    // b's own row. The rows are a 0, p1 1, p2 2, b 3, q1 4.
    EXPECT_EQ(outlineRowForProfile(e.doc, "q1", isOpen, doOpen), 1 + 2 + 0 + 1);
}

TEST(ExportFormatRules, RowHeights)
{
    EXPECT_EQ(rowHeight(true, 500, 14, 310), 72); // n = 3
    EXPECT_EQ(rowHeight(false, 500, 14, 310), 40);
    EXPECT_EQ(rowHeight(true, 10, 14, 310), 40);
    // Very narrow, zero and negative widths have no exact height to expect. The result only has to
    // stay between the 40 of a plain row and an upper bound, so that dividing by such a width
    // cannot yield a negative or endless row.
    for (double width : {60.0, 30.0, 0.0, -5.0}) {
        const int h = rowHeight(true, 500, 14, width);
        EXPECT_GE(h, 40) << width;
        EXPECT_LE(h, 100000) << width;
    }
}

TEST(ExportFormat, InitReadsTheFileAndRefusesWhatItCannotShow)
{
    // Has to exist before the malformed catalogue is read, as that message is looked for below.
    LogCapture log;
    const std::string path = writeCatalogue(fixtureXml());
    OVExportFormat chooser;
    ASSERT_TRUE(chooser.InitWithDocument(path.c_str(), "ALL"));
    EXPECT_EQ(chooser.nodeIndex(), kWholeCatalogue);
    // The fixture's two categories and the "All" row that the chooser appends after them.
    ASSERT_EQ(chooser.outlineView->topLevelItemCount(), 3);
    EXPECT_EQ(chooser.outlineView->topLevelItem(2)->text(0), "All");
    EXPECT_FALSE(chooser.searchTxt->isHidden());

    OVExportFormat unknown;
    EXPECT_FALSE(unknown.InitWithDocument(path.c_str(), "999"));
    // Both elements are left open, so the parse fails. A file that exists but cannot be read is
    // refused, while a missing one is replaced by the shipped catalogue.
    const std::string broken = writeCatalogue("<ZiravevFileFormat><Category id=\"1\">");
    OVExportFormat malformed;
    EXPECT_FALSE(malformed.InitWithDocument(broken.c_str(), "ALL"));
    EXPECT_TRUE(log.has("Format catalogue line")) << log.all();
    // No file at the path: the shipped catalogue.
    OVExportFormat shipped;
    EXPECT_TRUE(shipped.InitWithDocument("/nonexistent/formatContext.xml", "ALL"));
    EXPECT_GT(shipped.outlineView->topLevelItemCount(), 1);

    // The narrower the id, the less is shown: "ALL" has the search field, a category only the left
    // view, a single format neither.
    OVExportFormat category;
    ASSERT_TRUE(category.InitWithDocument(path.c_str(), "20"));
    EXPECT_TRUE(category.searchTxt->isHidden());
    EXPECT_FALSE(category.leftview->isHidden());
    OVExportFormat one;
    ASSERT_TRUE(one.InitWithDocument(path.c_str(), "9"));
    EXPECT_TRUE(one.leftview->isHidden());
    // The outline still has its row while the left view is hidden, and selecting that row in code
    // fills the list.
    one.outlineView->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(names(one.aryFormatList()), std::vector<std::string> {"WAV"});
}

TEST(ExportFormat, ChoosingTellsTheDelegateOnceWithTheUntranslatedName)
{
    // Declared before the chooser so that it is destroyed after it, and the translation stays
    // loaded for the chooser's whole life.
    Translations names_;
    const std::string path = writeCatalogue(fixtureXml());
    OVExportFormat chooser;
    Recorder recorder;
    chooser.setDelegate(&recorder);
    ASSERT_TRUE(chooser.InitWithDocument(path.c_str(), "ALL"));
    // The menu has to be open first, or its closing after the choice could not be seen.
    chooser.getMenu()->show();
    ASSERT_TRUE(chooser.getMenu()->isVisible());

    // Selecting by ids in code counts as a choice: the delegate is told once and the menu closes.
    chooser.setSelectedid("1", "7");
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string> {"H264 MP4", "1", "7"}));
    EXPECT_FALSE(chooser.getMenu()->isVisible());
    EXPECT_EQ(chooser.getProfileID(), 1);
    EXPECT_EQ(chooser.getformateID(), 7);
    EXPECT_EQ(chooser.getformateName(), "H264 MP4");

    // Choosing an outline row reloads the table and tells no one.
    chooser.outlineView->clearSelection();
    chooser.outlineView->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(recorder.calls.size(), 1u);
    ASSERT_EQ(chooser.tableViewer->rowCount(), 3);
    // The translated name is shown; the delegate hears the stored one.
    EXPECT_EQ(chooser.tableViewer->item(0, 0)->text(), "Wave Sound");
    // The outline selection is category 20, yet the delegate hears profile 2, the profile that
    // holds WAV.
    chooser.tableViewer->selectRow(0);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[1], (std::vector<std::string> {"WAV", "2", "9"}));

    // Search: typed text filters on the untranslated names.
    chooser.searchTxt->setText("mp");
    EXPECT_EQ(chooser.tableViewer->rowCount(), 4);
    chooser.searchTxt->clear();
    EXPECT_EQ(chooser.tableViewer->rowCount(), 3); // back to the outline's selection
    // Filtering and clearing the search reload the table without counting as a choice.
    EXPECT_EQ(recorder.calls.size(), 2u);

    // A profile of a two-profile category: expanded, its row selected.
    chooser.setSelectedid("3", "11");
    EXPECT_TRUE(chooser.outlineView->topLevelItem(1)->isExpanded());
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[2], (std::vector<std::string> {"Mp4 Plain", "3", "11"}));
}

TEST(ExportFormat, AProfileSizesThePanelOnceAndRowsDrawTheirParts)
{
    const std::string path = writeCatalogue(fixtureXml());
    OVExportFormat chooser;
    ASSERT_TRUE(chooser.InitWithDocument(path.c_str(), "1"));
    EXPECT_EQ(chooser.nodeIndex(), kProfile);
    chooser.outlineView->topLevelItem(0)->setSelected(true);
    ASSERT_EQ(chooser.tableViewer->rowCount(), 2);
    // Each row counts its height plus 2, and the panel adds 10. Rows of 40 and 72, for example,
    // would give 42 + 74 = 116 and a panel of 126.
    const int total = chooser.tableViewer->rowHeight(0) + 2 + chooser.tableViewer->rowHeight(1) + 2;
    EXPECT_LE(total, 429);
    EXPECT_EQ(chooser.menuView->height(), total + 10);

    // Drawn on white, so places that nothing paints stay white for the checks below. The picture
    // has the coordinates of menuView, which is why table positions go through mapTo.
    const QImage shot = ovtest::renderWidget(chooser.menuView, Qt::white);
    ovtest::saveRendering(shot, "export-format-profile");
    // The icon at x + 3, vertically centred in the first row.
    const QRect cell = chooser.tableViewer->visualRect(chooser.tableViewer->model()->index(0, 0));
    const QImage icon = OVExportFormat::GetResourceImage("fmt_mp4");
    ASSERT_FALSE(icon.isNull());
    const QRect iconAt = OVExportFormatCell::imageRect(cell, icon.size());
    EXPECT_EQ(iconAt.x(), cell.x() + 3);
    EXPECT_NEAR(iconAt.center().y(), cell.center().y(), 1);
    // The icon's centre carries its white label: compare an opaque, coloured
    // pixel of the icon itself with the same place in the rendering.
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    // A negative x means that nothing has been found yet. The break leaves only the inner loop;
    // the test on probe.x() ends the outer one.
    QPoint probe(-1, -1);
    for (int y = 0; y < argb.height() && probe.x() < 0; ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // An opaque pixel does not mix with the background, and one that is not white cannot
            // be mistaken for it.
            if (qAlpha(p) == 255 && p != 0xFFFFFFFFu) {
                probe = QPoint(x, y);
                break;
            }
        }
    ASSERT_GE(probe.x(), 0);
    const QPoint at = chooser.tableViewer->viewport()->mapTo(chooser.menuView, iconAt.topLeft() + probe);
    EXPECT_EQ(ovtest::pixelAt(shot, at.x(), at.y()), argb.pixel(probe)) << "the icon is drawn at x + 3, centred";
    // One pixel into the cell, within the 3 px that are left free before the icon.
    const QPoint left = chooser.tableViewer->viewport()->mapTo(chooser.menuView, QPoint(cell.x() + 1, cell.center().y()));
    EXPECT_EQ(ovtest::pixelAt(shot, left.x(), left.y()), 0xFFFFFFFFu) << "nothing left of the icon";
    // Name in the top 18 px beside the icon, description below it.
    const QRect title = OVExportFormatCell::titleRect(cell, icon.size());
    // Counts pixels with a grey value below 100. QRect's bottom and right lie inside the
    // rectangle, so both loops include them.
    auto darkIn = [&](const QRect& r) {
        const QRect inShot(chooser.tableViewer->viewport()->mapTo(chooser.menuView, r.topLeft()), r.size());
        int dark = 0;
        for (int y = inShot.top(); y <= inShot.bottom(); ++y)
            for (int x = inShot.left(); x <= inShot.right(); ++x)
                dark += qGray(ovtest::pixelAt(shot, x, y)) < 100;
        return dark;
    };
    // Both areas keep 2 px away from the sides of the title rectangle, so a line along its edge is
    // not counted as text.
    EXPECT_GT(darkIn(QRect(title.x() + 2, title.y() + 1, title.width() - 4, 17)), 20) << "the name";
    EXPECT_GT(darkIn(QRect(title.x() + 2, title.y() + 19, title.width() - 4, title.height() - 19)), 10) << "the description";
}

TEST(ExportFormat, TheChooserAndTheCatalogueModelReadOneFileAlike)
{
    for (const bool shippedFile : {true, false}) {
        SCOPED_TRACE(shippedFile ? "shipped" : "fixture");
        const std::string path = shippedFile
            ? OVGetBundleResourceFolder(OVFormat_getBundleID()) + "/formatContext.xml"
            : writeCatalogue(fixtureXml());
        OVExportFormat chooser;
        ASSERT_TRUE(chooser.InitWithDocument(path.c_str(), "ALL"));
        const int last = chooser.outlineView->topLevelItemCount() - 1;
        chooser.outlineView->topLevelItem(last)->setSelected(true); // "All"
        // Profile and format id are compared as pairs because format 7 occurs twice. For the
        // fixture the list is 1/7, 1/8, 2/9, 2/7, 3/11.
        std::vector<std::pair<std::string, std::string>> chooserIds;
        for (const xmlNode* f : chooser.aryFormatList())
            chooserIds.push_back({attributeText(f->parent, "id"), attributeText(f, "id")});

        COVProfileMgr model(path.c_str());
        std::vector<std::pair<std::string, std::string>> modelIds;
        for (int p = 0; p < model.GetProfileCount(); ++p) {
            const COVProfileContext* profile = model.GetProfileContext(p);
            for (int f = 0; f < profile->GetFormatCount(); ++f)
                modelIds.push_back({std::to_string(profile->GetProfileID()),
                                    std::to_string(profile->GetFormatContext(f)->GetFormatID())});
        }
        EXPECT_EQ(chooserIds, modelIds);
        if (shippedFile) {
            // Every row of the shipped file must have an icon that could be loaded.
            for (int row = 0; row < chooser.tableViewer->rowCount(); ++row)
                EXPECT_FALSE(chooser.tableViewer->item(row, 0)->data(OVExportFormatCell::kImageRole).value<QImage>().isNull())
                    << row;
            Recorder recorder;
            chooser.setDelegate(&recorder);
            chooser.setSelectedid("1", "7");
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0][2], "7");
        }
    }
}

TEST(ExportFormat, ControlsCarryTheNamesTheyAreFoundAndAnnouncedBy)
{
    // No document is loaded here: the controls and their names have to exist as soon as the
    // chooser is constructed.
    OVExportFormat chooser;
    struct Named {
        const char* objectName;
        const char* accessibleName;
    };
    const Named controls[] = {
        {"OVExportFormatSearchField", "Search"},
        {"OVExportFormatOutline", "Categories"},
        {"OVExportFormatTable", "File Formats"},
    };
    for (const Named& c : controls) {
        const QWidget* w = chooser.menuView->findChild<QWidget*>(c.objectName);
        ASSERT_NE(w, nullptr) << c.objectName;
        EXPECT_EQ(w->accessibleName(), c.accessibleName) << c.objectName;
    }
    EXPECT_EQ(chooser.getMenu()->objectName(), "OVExportFormatMenu");
    EXPECT_EQ(chooser.getMenu()->accessibleName(), "Formats");
}

} // namespace
