// The format chooser as a real pop-up on a host window's button: typed
// search, a click on the first row, the delegate told and the pop-up gone.
// Screenshots go to the test output folder.
#include "ExportFormatRecorder.h"
#include "OVExportFormat.h"
#include "OVUITestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <functional>

namespace {

void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        const auto key = Qt::Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode());
        ovtest::keyPress(target, key, {}, QString(c));
    }
}

} // namespace

// The whole catalogue's chooser on a host window's button, its choices
// recorded, popped up as a real pop-up with its grab under the button.
struct ExportFormatWindow : ::testing::Test {
    OVExportFormat chooser;
    profilor_test::ChoiceRecorder recorder;
    QWidget host;
    QPushButton* button = nullptr;
    QMenu* menu = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(chooser.InitWithDocument(nullptr, "ALL"));
        chooser.setDelegate(&recorder);
        host.setWindowTitle("Zidorazi");
        host.resize(760, 560);
        host.move(80, 40);
        auto* layout = new QVBoxLayout(&host);
        button = new QPushButton("Format", &host);
        button->setMenu(chooser.getMenu());
        layout->addWidget(button);
        layout->addStretch();
        host.show();
        ASSERT_TRUE(ovtest::waitUntil([&] { return host.isActiveWindow() || host.isVisible(); }, 5000));
        ovtest::settle(300);
        menu = chooser.getMenu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        ASSERT_TRUE(ovtest::waitUntil([&] { return menu->isVisible(); }, 5000));
        ovtest::settle(300);
    }
};

TEST_F(ExportFormatWindow, SearchAndClickChooseAFormatAndCloseThePopUp)
{
    EXPECT_EQ(QApplication::activePopupWidget(), menu);

    // Keys go where Qt routes them in a pop-up: its focus widget. The chooser
    // opens with that in the search field, so a user types at once.
    QWidget* keys = menu->focusWidget() ? menu->focusWidget() : menu;
    ASSERT_EQ(keys, chooser.searchTxt) << "the keyboard is on " << keys->metaObject()->className();
    // The shipped names write the codec "H.264".
    typeText(keys, "h.264");
    EXPECT_EQ(chooser.searchTxt->text(), "h.264");
    ASSERT_GT(chooser.tableViewer->rowCount(), 0);
    ovtest::settle(300);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0).save(ovtest::testOutputFolder() + "/export-format-popup-search.png"));

    QWidget* viewport = chooser.tableViewer->viewport();
    const QPoint at = chooser.tableViewer->visualRect(chooser.tableViewer->model()->index(0, 0)).center();
    ovtest::click(viewport, QPointF(at));

    ASSERT_TRUE(ovtest::waitUntil([&] { return !menu->isVisible(); }, 5000)) << "the pop-up closes after a choice";
    ovtest::settle(300);
    EXPECT_TRUE(screen->grabWindow(0).save(ovtest::testOutputFolder() + "/export-format-after-choice.png"));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_NE(QString::fromStdString(recorder.calls[0][0]).toLower().indexOf("h.264"), -1);
    EXPECT_EQ(std::to_string(chooser.getProfileID()), recorder.calls[0][1]);
    EXPECT_EQ(std::to_string(chooser.getformateID()), recorder.calls[0][2]);
    EXPECT_EQ(recorder.calls[0][0], chooser.getformateName());
}

// The chooser from the keyboard alone, keys sent where a pop-up routes them
// (its focus widget): Down hands the search to the table, the arrows move a
// row without choosing it, Return chooses; Tab walks search, table, outline.
TEST_F(ExportFormatWindow, TypedSearchArrowsAndReturnChooseAFormat)
{
    const auto keys = [&] { return menu->focusWidget() ? menu->focusWidget() : static_cast<QWidget*>(menu); };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        ovtest::keyPress(keys(), key, mods);
        QApplication::processEvents();
    };
    const auto selectedRow = [&] {
        const QList<QTableWidgetItem*> s = chooser.tableViewer->selectedItems();
        return s.isEmpty() ? -1 : s.front()->row();
    };
    ASSERT_EQ(keys(), static_cast<QWidget*>(chooser.searchTxt));

    // Return with nothing typed and no row taken keeps the pop-up open.
    press(Qt::Key_Return);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(recorder.calls.empty());

    // Tab walks the panel's parts and never leaves it.
    press(Qt::Key_Tab);
    EXPECT_EQ(keys(), static_cast<QWidget*>(chooser.tableViewer));
    press(Qt::Key_Tab);
    EXPECT_EQ(keys(), static_cast<QWidget*>(chooser.outlineView));
    press(Qt::Key_Tab);
    EXPECT_EQ(keys(), static_cast<QWidget*>(chooser.searchTxt));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(keys(), static_cast<QWidget*>(chooser.outlineView));
    press(Qt::Key_Tab);
    ASSERT_EQ(keys(), static_cast<QWidget*>(chooser.searchTxt));
    EXPECT_TRUE(menu->isVisible());

    typeText(keys(), "mpeg-2");
    ASSERT_GE(chooser.tableViewer->rowCount(), 3);
    xmlChar* name = xmlGetProp(chooser.aryFormatList()[1], BAD_CAST "name");
    const std::string second = name ? reinterpret_cast<const char*>(name) : "";
    xmlFree(name);
    press(Qt::Key_Down);
    EXPECT_EQ(keys(), static_cast<QWidget*>(chooser.tableViewer)) << "Down hands the search to the table";
    EXPECT_EQ(selectedRow(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_TRUE(menu->isVisible()) << "the arrows move the row, they do not choose it";
    EXPECT_TRUE(recorder.calls.empty());
    ovtest::settle(200);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(ovtest::testOutputFolder() +
                                                                     "/export-format-popup-keys.png"));

    press(Qt::Key_Return);
    ASSERT_TRUE(ovtest::waitUntil([&] { return !menu->isVisible(); }, 5000)) << "Return chooses and closes";
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0][0], second);
    EXPECT_EQ(chooser.getformateName(), recorder.calls[0][0]);
}
