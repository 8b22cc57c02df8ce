// The import sheet over a real host window, during a slowed run of 30 files
// with one refused, and at its end with the failure line and the close
// button; and a finished run of nine rows walked and closed by keys, its
// words measured in the screen's pixels; rows that wait for another run's
// hold on the library, read off the screen. Screenshots go to the test
// output folder.
#include "ExplorerTestSupport.h"
#include "ExplorerWindowShots.h"
#include "HostileMatroska.h"
#include "LVExplorerModel.h"
#include "LVFocusRing.h"
#include "LVImportRun.h"
#include "LVLibraryLock.h"
#include "OVKeyboardWalk.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

namespace {

// Lets one held copy finish every 60 ms, so the run can be seen half done.
class SlowCopy : public OVFileCopy {
public:
    SlowCopy()
    {
        m_timer.setInterval(60);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_held.empty())
                return;
            const Held h = m_held.front();
            m_held.erase(m_held.begin());
            std::filesystem::copy_file(h.source, h.destination);
            report(kEnded, 1.0f, h.param);
        });
        m_timer.start();
    }
    bool copyFile(const std::string& source, const std::string& destination, intptr_t param) override
    {
        m_held.push_back({source, destination, param});
        report(kStarted, 0.0f, param);
        report(kRunning, 0.4f, param);
        return true;
    }

private:
    struct Held {
        std::string source, destination;
        intptr_t param;
    };
    std::vector<Held> m_held;
    QTimer m_timer;
};

} // namespace

using explorershots::outputFolder;
using explorershots::settle;

namespace {
// The user category Trip selected, and a main window shown for the sheet
// to sit on.
class ImportSheetWindow : public ::testing::Test {
protected:
    ImportSheetWindow()
    {
        CLVResourceCategory category(LV_STATE_USER);
        category.setID("9");
        category.setName("Trip");
        category.setGroupIndex(LV_GROUP_MYPRIVATE);
        model.getRcLibrary()->addCategory(&category);
        model.setCategorySelect(LV_GROUP_MYPRIVATE, 2);
        host.setWindowTitle("Zidorazi");
        host.resize(900, 600);
        host.move(100, 60);
        host.show();
        settle(300);
    }
    explorertest::ExplorerWorld world;
    LVExplorerModel model;
    QWidget host;
};
} // namespace

TEST_F(ImportSheetWindow, ShowsProgressThenTheFailureLineAndCloseButton)
{
    model.addResourceControl()->setFileCopy(std::make_unique<SlowCopy>());

    QStringList files;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "holiday " + std::to_string(i + 1) + (i == 11 ? ".txt.jpg" : ".jpg");
        if (i == 11)
            zido::test::writeFile(world.scratch() + "/" + name, "this is text");
        else
            explorertest::writePicture(world.scratch(), name, 64, 48, 0x336699);
        files << QString::fromStdString(world.scratch() + "/" + name);
    }
    QObject context;
    model.showAddResourceWindow(&host);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    ASSERT_TRUE(explorertest::waitUntil([&] { return model.addResourceControl()->rowCount() >= 18; }, 20000));
    settle(200);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0).save(outputFolder() + "/import-sheet-mid-run.png"));

    ASSERT_TRUE(explorertest::waitUntil(
        [&] { return run.isDone() && model.addResourceControl()->getIsComplete(); }, 30000));
    settle(300);
    EXPECT_TRUE(screen->grabWindow(0).save(outputFolder() + "/import-sheet-end.png"));
    LVAddResourceControl* sheet = model.addResourceControl();
    EXPECT_TRUE(sheet->isShow());
    EXPECT_TRUE(sheet->closeButton()->isVisible());
    sheet->closeButton()->click();
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 29);
}

namespace {

// The text in area of a screen picture against what is around it: the
// area's most common colour is the back, the pixel that stands furthest from
// it the text's colour.
double textContrast(const QImage& screen, const QRect& area, QColor* backOut = nullptr)
{
    const QRect r = area & screen.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[screen.pixel(x, y) | 0xff000000u];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    if (backOut)
        *backOut = QColor(back);
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        strongest = std::max(strongest, contrastRatio(QColor(it.key()), QColor(back)));
    return strongest;
}

QRect onScreen(QWidget* w, const QRect& r)
{
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

} // namespace

// Nine rows, four of them refused (a Matroska song whose times run to the
// format's limit among them): the sheet is read and closed with keys only.
// Tab goes between the list and Close, each with its ring; the arrows walk
// every row, the current one marked and whole in sight; every word reads at
// 4.5:1 on the screen; every refused row says why; Return closes.
TEST_F(ImportSheetWindow, NineRowsAreReadAndClosedByKeys)
{

    const std::string dir = world.scratch();
    zido::test::writeFile(dir + "/notes.jpg", "this is text");
    zido::test::writeFile(dir + "/empty.mp3", "");
    zido::test::writeFile(dir + "/letter.png", "not a picture either");
    // A song whose one block stands at the last time the format holds.
    zido::test::writeFile(dir + "/far.mka", zido::test::Matroska::file({{(1ull << 63) - 1, 800, 0}}));
    const auto beach = [&](int n) {
        return QString::fromStdString(
            explorertest::writePicture(dir, "beach " + std::to_string(n) + ".jpg", 64, 48, 0x336699));
    };
    const auto at = [&](const char* name) { return QString::fromStdString(dir + "/" + name); };
    const QStringList files = {beach(1), beach(2), at("notes.jpg"), beach(3),     at("empty.mp3"),
                               beach(4), at("letter.png"), beach(5), at("far.mka")};

    QObject context;
    model.showAddResourceWindow(&host);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    LVAddResourceControl* sheet = model.addResourceControl();
    ASSERT_TRUE(explorertest::waitUntil([&] { return run.isDone() && sheet->getIsComplete(); }, 30000));
    ASSERT_TRUE(explorertest::waitUntil([&] { return sheet->closeButton()->isVisible(); }, 5000));
    QWidget* window = sheet->window();
    QTableWidget* table = sheet->table();
    ASSERT_EQ(sheet->rowCount(), 9);
    settle(200);

    // Tab: the list and Close, each showing the ring, and round again.
    ASSERT_NE(window->focusWidget(), nullptr) << "nothing in the sheet takes the keys";
    std::vector<QWidget*> reached;
    for (int step = 0; step < 4; ++step) {
        QWidget* focus = window->focusWidget();
        reached.push_back(focus);
        settle(50);
        EXPECT_TRUE(LVFocusRingWidget() && LVFocusRingWidget()->isVisible())
            << "no ring on " << focus->objectName().toStdString();
        ovtest::typeKey(window, Qt::Key_Tab);
    }
    EXPECT_EQ(std::set<QWidget*>(reached.begin(), reached.end()),
              (std::set<QWidget*>{table, sheet->closeButton()}));
    EXPECT_EQ(reached[0], reached[2]);
    while (window->focusWidget() != table)
        ovtest::typeKey(window, Qt::Key_Tab);

    // The arrows: every row in turn, marked and whole in sight, its words readable.
    ovtest::typeKey(window, Qt::Key_Home);
    QStringList read;
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(table->currentRow(), row);
        EXPECT_TRUE(table->selectionModel()->isRowSelected(row, {})) << "the current row is not marked";
        settle(30);
        const QRect shown = table->visualItemRect(table->item(row, 0));
        EXPECT_TRUE(table->viewport()->rect().contains(shown))
            << "the current row is cut by the list's edge: row at " << shown.y() << ".." << shown.bottom()
            << ", " << shown.x() << ".." << shown.right() << " in " << table->viewport()->height() << " x "
            << table->viewport()->width();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QColor marked, plain;
        const double name = textContrast(screen, onScreen(table->viewport(), shown.adjusted(2, 2, -2, -2)), &marked);
        EXPECT_GE(name, 4.5) << "the name of row " << row;
        // The mark: the current row's fill against a row that is not current.
        const int other = row == 0 ? 1 : row - 1;
        const double otherName = textContrast(
            screen, onScreen(table->viewport(), table->visualItemRect(table->item(other, 0)).adjusted(2, 2, -2, -2)),
            &plain);
        EXPECT_GE(otherName, 4.5) << "the name of row " << other;
        EXPECT_GE(contrastRatio(marked, plain), 3.0) << "the current row is hardly marked";
        if (row == 0)
            std::printf("row names %.2f : 1 (current) and %.2f : 1; the current row's fill stands %.2f : 1 from the "
                        "others\n",
                        name, otherName, contrastRatio(marked, plain));
        QString line = table->item(row, 0)->text();
        if (sheet->rowState(row) == LVAddResourceControl::RowState::Failed) {
            const QTableWidgetItem* bar = table->item(row, 1);
            ASSERT_NE(bar, nullptr);
            EXPECT_FALSE(sheet->rowWhy(row).isEmpty()) << "a refused row without a reason";
            EXPECT_FALSE(bar->toolTip().isEmpty());
            const double why = textContrast(
                screen, onScreen(table->viewport(), table->visualItemRect(bar).adjusted(3, 3, -3, -3)));
            EXPECT_GE(why, 4.5) << "the reason of row " << row;
            line += QStringLiteral(": ") + sheet->rowWhy(row);
        }
        read << line;
        if (row == 8)
            explorershots::shoot(window, "import-sheet-nine-rows-by-keys");
        ovtest::typeKey(window, Qt::Key_Down);
    }
    EXPECT_EQ(table->currentRow(), 8); // the last row stays
    std::printf("read by keys: %s\n", read.join(QStringLiteral(" | ")).toUtf8().constData());
    EXPECT_EQ(read.filter(QStringLiteral("far.mka: ")).size(), 1) << read.join(u'|').toStdString();

    // Back up to the first row: it comes back whole into sight.
    for (int row = 8; row > 0; --row)
        ovtest::typeKey(window, Qt::Key_Up);
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualItemRect(table->item(0, 0))));

    // The failure line reads on the sheet's grey.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QLabel* footer = sheet->errorInfoText();
    EXPECT_EQ(footer->text(), " 4 items failed to be imported!");
    const double footerRatio = textContrast(screen, onScreen(footer, footer->contentsRect()));
    std::printf("failure line contrast %.2f : 1\n", footerRatio);
    EXPECT_GE(footerRatio, 4.5);

    // Close by Return, from Close itself.
    ovtest::typeKey(window, Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), sheet->closeButton());
    explorershots::shoot(window, "import-sheet-close-focused");
    ovtest::typeKey(window, Qt::Key_Return);
    ASSERT_TRUE(explorertest::waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 5);
}

// A filing named on a worker (as one of hundreds of copies is), reached by
// keys: Close, pressed by Return, goes while the copies are named (no key
// closes the sheet then) and the sheet closes by itself once the library
// file holds them, every copied photo filed in the order picked.
TEST_F(ImportSheetWindow, AFilingNamedOnAWorkerIsClosedByKeysAndFilesEveryPhoto)
{
    model.setNamingAsideFrom(1, 2);
    const std::string dir = world.scratch();
    zido::test::writeFile(dir + "/notes.jpg", "this is text");
    QStringList files;
    for (int n = 1; n <= 5; ++n)
        files << QString::fromStdString(
            explorertest::writePicture(dir, "pier " + std::to_string(n) + ".jpg", 64, 48, 0x336699));
    files.insert(2, QString::fromStdString(dir + "/notes.jpg"));

    QObject context;
    model.showAddResourceWindow(&host);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    LVAddResourceControl* sheet = model.addResourceControl();
    ASSERT_TRUE(explorertest::waitUntil([&] { return run.isDone() && sheet->getIsComplete(); }, 30000));
    ASSERT_TRUE(explorertest::waitUntil([&] { return sheet->closeButton()->isVisible(); }, 5000));
    QWidget* window = sheet->window();
    while (window->focusWidget() != sheet->closeButton())
        ovtest::typeKey(window, Qt::Key_Tab);
    ovtest::typeKey(window, Qt::Key_Return);
    // Named on the worker meanwhile: Close is gone and Escape does nothing.
    if (sheet->isShow()) {
        EXPECT_FALSE(sheet->closeButton()->isVisible());
        ovtest::typeKey(window, Qt::Key_Escape);
    }
    ASSERT_TRUE(explorertest::waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_FALSE(window->isVisible());
    CLVRcLibrary* library = model.getRcLibrary();
    std::vector<std::string> filed;
    for (int i = 0; i < library->getResourceCountByCategoryID("9"); ++i)
        filed.push_back(library->getResourceByIndexForCategory(i, "9")->getContext()->getName());
    EXPECT_EQ(filed, (std::vector<std::string>{"pier 1.jpg", "pier 2.jpg", "pier 3.jpg", "pier 4.jpg", "pier 5.jpg"}));
}

namespace {

// What is drawn in area: the pixels that stand out from its most common
// colour (2:1 or more), as the spans of ink of each band of lines that hold
// some, top to bottom.
struct Ink {
    int top, bottom, left, right;
    int width() const { return right - left + 1; }
};
std::vector<Ink> inkBands(const QImage& screen, const QRect& area)
{
    const QRect r = area & screen.rect();
    QColor back;
    textContrast(screen, r, &back);
    std::vector<Ink> bands;
    bool inBand = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = r.left(); x <= r.right(); ++x)
            if (contrastRatio(QColor(screen.pixel(x, y)), back) >= 2.0) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand)
            bands.push_back({y, y, left, right});
        Ink& band = bands.back();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
        inBand = true;
    }
    return bands;
}

} // namespace

// Another run holds the library file while the sheet files its photos (one
// refused beside them): every waiting row reads its word whole in its bar,
// and why they wait reads whole under the list, on the screen. Once the
// other run lets go the rows say done and the sentence goes.
TEST_F(ImportSheetWindow, RowsWaitingForAnotherRunReadWholeOnTheSheet)
{

    const std::string dir = world.scratch();
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << QString::fromStdString(
            explorertest::writePicture(dir, "harbour " + std::to_string(i + 1) + ".jpg", 64, 48, 0x336699));
    zido::test::writeFile(dir + "/notes.jpg", "this is text");
    files << QString::fromStdString(dir + "/notes.jpg");

    std::filesystem::create_directories(world.resourceDir());
    std::optional<LVLibraryLock> anotherRun;
    anotherRun.emplace(world.resourceDir() + "/lvResourceConfig.xml", false);
    ASSERT_TRUE(anotherRun->held());
    QObject context;
    model.showAddResourceWindow(&host);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    LVAddResourceControl* sheet = model.addResourceControl();
    ASSERT_TRUE(explorertest::waitUntil([&] { return run.isDone() && sheet->getIsComplete(); }, 30000));
    ASSERT_TRUE(explorertest::waitUntil([&] { return sheet->closeButton()->isVisible(); }, 5000));
    // Close files them; their write waits for the other run.
    sheet->closeButton()->click();
    ASSERT_TRUE(sheet->isShow());
    ASSERT_TRUE(model.getRcLibrary()->writePending());
    QWidget* window = sheet->window();
    QTableWidget* table = sheet->table();
    QLabel* why = sheet->waitText();
    settle(200);
    explorershots::shoot(window, "import-sheet-rows-waiting");
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();

    const auto* look = table->viewport()->findChild<QProgressBar*>("LVFileCopyProgressLook");
    ASSERT_NE(look, nullptr);
    const QFontMetrics barFont(look->font());
    int waiting = 0;
    double barContrast = 21;
    for (int row = 0; row < sheet->rowCount(); ++row) {
        if (sheet->rowState(row) != LVAddResourceControl::RowState::Waiting)
            continue;
        SCOPED_TRACE(row);
        ++waiting;
        // Inside the bar's frame: the ink of its words, as wide as they are whole.
        const QRect cell = table->visualItemRect(table->item(row, 1));
        const QRect bar = onScreen(table->viewport(), cell.adjusted(5, 4, -5, -4));
        const std::vector<Ink> ink = inkBands(screen, bar);
        ASSERT_EQ(ink.size(), 1u) << "the bar's words are not one line";
        const int whole = barFont.horizontalAdvance(sheet->rowWhy(row));
        EXPECT_NEAR(ink[0].width(), whole, 3) << "the bar shows " << ink[0].width() << " px of words "
                                              << whole << " px wide";
        barContrast = std::min(barContrast, textContrast(screen, bar));
        EXPECT_GE(textContrast(screen, bar), 4.5);
        EXPECT_EQ(table->item(row, 1)->toolTip(), why->text());
    }
    EXPECT_EQ(waiting, 3);

    // The sentence under the list: its lines hold every word of it, none cut
    // by the label's edge.
    ASSERT_TRUE(why->isVisible());
    const QRect whyArea = onScreen(why, why->rect());
    const std::vector<Ink> lines = inkBands(screen, whyArea);
    ASSERT_FALSE(lines.empty());
    const QFontMetrics whyFont(why->font());
    int drawn = 0;
    for (const Ink& line : lines) {
        drawn += line.width();
        EXPECT_LT(line.right, whyArea.right() - 1) << "a line runs into the label's edge";
    }
    EXPECT_GT(lines.front().top, whyArea.top()) << "the first line is cut at the top";
    EXPECT_LT(lines.back().bottom, whyArea.bottom()) << "the last line is cut at the bottom";
    const int words = whyFont.horizontalAdvance(why->text());
    const int spaces = whyFont.horizontalAdvance(u' ') * int(lines.size());
    EXPECT_GE(drawn, words - spaces - 4) << "only " << drawn << " px of " << words << " px of the sentence are drawn";
    EXPECT_GE(textContrast(screen, whyArea), 4.5);
    std::printf("the waiting sentence: %zu line(s), %d px of %d px drawn, %.2f : 1; each bar's word whole, %.2f : 1 "
                "at least\n",
                lines.size(), drawn, words, textContrast(screen, whyArea), barContrast);

    // The other run lets go: the rows say done, the sentence goes, and the
    // refused row keeps the sheet for Close.
    anotherRun.reset();
    ASSERT_TRUE(explorertest::waitUntil([&] { return !model.getRcLibrary()->writePending(); }, 30000));
    ASSERT_TRUE(explorertest::waitUntil(
        [&] { return sheet->rowState(0) == LVAddResourceControl::RowState::Success; }, 5000));
    EXPECT_FALSE(why->isVisible());
    explorershots::shoot(window, "import-sheet-rows-filed");
    sheet->closeButton()->click();
    ASSERT_TRUE(explorertest::waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 3);
}
