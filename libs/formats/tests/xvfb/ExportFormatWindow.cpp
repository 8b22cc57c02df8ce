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
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

TEST(ExportFormatWindow, SearchAndClickChooseAFormatAndCloseThePopUp)
{
    OVExportFormat chooser;
    ASSERT_TRUE(chooser.InitWithDocument(nullptr, "ALL"));
    profilor_test::ChoiceRecorder recorder;
    chooser.setDelegate(&recorder);

    QWidget host;
    host.setWindowTitle("Zidorazi");
    host.resize(760, 560);
    host.move(80, 40);
    auto* layout = new QVBoxLayout(&host);
    auto* button = new QPushButton("Format", &host);
    button->setMenu(chooser.getMenu());
    layout->addWidget(button);
    layout->addStretch();
    host.show();
    ASSERT_TRUE(ovtest::waitUntil([&] { return host.isActiveWindow() || host.isVisible(); }, 5000));
    ovtest::settle(300);

    // A real pop-up with its grab, under the button.
    QMenu* menu = chooser.getMenu();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(ovtest::waitUntil([&] { return menu->isVisible(); }, 5000));
    ovtest::settle(300);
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
