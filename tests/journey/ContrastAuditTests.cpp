// Every text a user must read, measured where the user reads it: the real
// application under a real X server is walked through its windows, sheets,
// wizard pages and alerts, each opened from the window that opens it, and in
// each state the window is grabbed from the screen and every control that
// shows text is measured in those pixels: the text against the colour around
// it. Enabled text reads at 4.5:1 at least; disabled text is dimmed. Text
// that views draw inside their items (list rows, cells, headers, tree rows,
// names under thumbnails, clips) is measured the same way, and must reach
// 4.5:1 in the pixels themselves: its colours are chosen with the margin
// that thin anti-aliased strokes need.
#include "JourneyDriver.h"
#include "TextContrast.h"

#include "OVMenuWindowView.h"
#include "OVTabLabelGeometry.h"
#include "OVTabLabelItem.h"
#include "OVTimeAxisAudioItemView.h"

#include <LVInforListView.h>
#include "OVTimeEditView.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <LVContrast.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVRecentDocuments.h>
#include <OVUI/OVUIGeometry.h>
#include <OVImageListView.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using journey::Driver;
using journey::visibleWindowOf;
using journey::JourneyState;

// Item text is held to this figure in full, while other enabled text is held to it times
// kAntiAliasing: 4.5 * 0.90 = 4.05. A button's title read at 4.1 passes, and a list cell read at
// 4.1 fails.
constexpr double kReadable = 4.5;
// The strongest pixel of a thin stroke (a lone "s", "X" or "1") stays a little
// short of the text's colour: this much of the ratio is allowed for it (the
// meter's own test shows how short it stays).
constexpr double kAntiAliasing = 0.90;
// A disabled title is dimmed: well under the readable ratio, but still there.
constexpr double kDimmedAtMost = 3.0;
// The meter gives 1.0 for an area where nothing stands out, so without this floor a disabled title
// that had vanished into its background would pass as dimmed.
constexpr double kDimmedAtLeast = 1.3;
// The designer's list switch shows the side in sight by making its button
// inactive; that button is drawn as the chosen one, so it must read.
const QStringList kInactiveMeansChosen = {QStringLiteral("DVDMenuTemplatesButton"),
                                          QStringLiteral("DVDMenuElementsButton")};

// Sorts a text into one of three bands by its control's state, and both ends of a band count as
// inside it. Nothing passes between 3.0 and 4.05, so a title at 3.5 fails whether its control is
// enabled or disabled.
bool readable(const journey::TextControl& c, double ratio)
{
    // The two switch buttons are matched by object name. A rename of either button must be carried
    // over to the list, or its inactive state is judged as a dimmed title and fails for being too
    // readable.
    const bool chosen = kInactiveMeansChosen.contains(c.objectName);
    // This test comes first so that enabled item text never gets the anti-aliasing allowance.
    // Disabled item text falls through to the dimmed band, unless its object name is one of the
    // two switch buttons.
    if (c.inItem && c.enabled)
        return ratio >= kReadable;
    if (c.enabled || chosen)
        return ratio >= kReadable * kAntiAliasing;
    // Here both limits matter: 2.0 passes, 1.1 is as good as invisible, and 3.4 looks too much
    // like a title that can be used.
    return ratio <= kDimmedAtMost && ratio >= kDimmedAtLeast;
}

// The share of pixels that differ between two pictures of one size.
double changed(const QImage& a, const QImage& b)
{
    // Pictures that cannot be compared count as wholly different. A null b is caught by the size
    // test, because a is not null by then, and past this line the area is above zero, so the
    // division at the end is defined.
    if (a.isNull() || a.size() != b.size())
        return 1.0;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The three channel differences are summed, and the pixel counts only above 24, which
            // passes over slight shading noise. Grey 51 against grey 59 sums to 24 and is not
            // counted; 51 against 60 sums to 27 and is.
            differ += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    // Width and height are multiplied as doubles, which gives a fraction from 0 to 1 without
    // integer division.
    return static_cast<double>(differ) / (static_cast<double>(a.width()) * a.height());
}

// The meter itself, on text drawn in known colours: it reads the pair back.
TEST(TextContrastMeter, ReadsTheColoursTextIsDrawnIn)
{
    struct Case {
        QColor text, back;
    };
    // The pairs cover dark text on a light back and light text on a dark one, flat greys and a
    // tinted back, so a meter that assumed either the darker or the lighter colour to be the text
    // would fail here.
    const Case cases[] = {
        {Qt::black, QColor(239, 239, 239)},
        {QColor(200, 200, 200), QColor(239, 239, 239)}, // the leaked wizard label
        {QColor(155, 155, 155), QColor(51, 51, 51)},    // the photo editor's titles as given
        {QColor(109, 109, 109), QColor(51, 51, 51)},
        {QColor(147, 147, 147), QColor(64, 64, 64)},
        {QColor(155, 155, 155), QColor(163, 208, 255)}, // grey digits on the light blue selection
    };
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the strokes equally thick whatever the screen's resolution. A point
    // size would scale with it and shift how far anti-aliasing weakens them.
    font.setPixelSize(12);
    for (const Case& c : cases) {
        QImage image(120, 24, QImage::Format_RGB32);
        image.fill(c.back);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(c.text);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Turn right"));
        // The painter is ended before the image is read, so the drawing is complete when the meter
        // looks at it.
        p.end();
        const journey::TextContrast m = journey::measureTextContrast(image, image.rect());
        const double expected = contrastRatio(c.text, c.back);
        // The back is a flat fill and must be read back exactly. The ratio gets 4 percent of play,
        // because it rests on the strongest stroke pixel, which may fall a little short of the
        // pen's colour.
        EXPECT_EQ(m.back, c.back);
        EXPECT_NEAR(m.ratio, expected, expected * 0.04)
            << c.text.name().toStdString() << " on " << c.back.name().toStdString() << " read as "
            << m.text.name().toStdString();
    }
    // One thin glyph: its strongest pixel stays short of the colour, but not
    // by more than the audit allows for.
    for (const char* glyph : {"s", "X", "1", "Y"}) {
        QImage image(30, 24, QImage::Format_RGB32);
        image.fill(QColor(51, 51, 51));
        QPainter p(&image);
        p.setFont(font);
        p.setPen(QColor(155, 155, 155));
        p.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(glyph));
        p.end();
        const double expected = contrastRatio(QColor(155, 155, 155), QColor(51, 51, 51));
        const double read = journey::measureTextContrast(image, image.rect()).ratio;
        // Blending a stroke with its back can only bring the two closer, so the reading must not
        // exceed the true ratio; the extra 0.001 is for rounding. The lower bound below ties
        // kAntiAliasing to real glyphs: lowering that constant loosens this test and the audit
        // together.
        EXPECT_LE(read, expected * 1.001) << glyph;
        EXPECT_GE(read, expected * kAntiAliasing) << glyph;
    }
    // No text at all: nothing stands out.
    QImage empty(60, 20, QImage::Format_RGB32);
    empty.fill(QColor(51, 51, 51));
    // A ratio of exactly 1.0 is the meter's answer for a blank area. The audit relies on it: a
    // control whose text is not drawn falls below both the readable limit and the dimmed floor,
    // and is reported.
    EXPECT_EQ(journey::measureTextContrast(empty, empty.rect()).ratio, 1.0);
}

// The slideshow tabs' titles, drawn on the tab's gradient: each pixel row of
// a title is read against its own back.
QList<journey::TextControl> tabTitlesOf(QWidget* window)
{
    QList<journey::TextControl> out;
    for (OVTabLabelItem* tab : window->findChildren<OVTabLabelItem*>()) {
        // The search also returns hidden tabs and tabs that live in another top-level window
        // parented to this one. Neither is in the window's picture, so measuring them would read
        // foreign pixels.
        if (!tab->isVisible() || tab->window() != window)
            continue;
        // The title's rectangle is flipped over the tab's height to suit Qt's downward y, rounded
        // outwards to whole pixels, and cut to the box around what is visible of the tab, so that
        // covered parts are not measured.
        const QRect title = OVFlipRect(OVTabLabelGeometry::kTitleRect, tab->height()).toAlignedRect() &
                            tab->visibleRegion().boundingRect();
        // An empty cut or a sliver under 4 pixels either way holds too little of a glyph to judge,
        // so the tab is left out.
        if (title.width() < 4 || title.height() < 4)
            continue;
        journey::TextControl c;
        c.what = QStringLiteral("%1 tab's title").arg(tab->isHighLight() ? QStringLiteral("chosen") : QStringLiteral("other"));
        c.objectName = tab->objectName();
        c.text = tab->drawnTitle();
        // The area is given in the window's coordinates, because the picture it is measured in is
        // a grab of the whole window.
        c.area = QRect(tab->mapTo(window, title.topLeft()), title.size());
        // On a gradient no single colour is the back of the whole title. Measured as one block,
        // the gradient's own shades could be taken for text.
        c.backPerLine = true;
        // Marked as item text, an enabled title must reach the full 4.5 without the allowance, and
        // it counts towards the total checked at the end of the audit.
        c.inItem = true;
        out << c;
    }
    return out;
}

// One row of the audit: how the window gets into the state, and which
// window then shows it (null when it could not be reached).
struct Row {
    // The window and state names together form the trace of a failure, the heading in the report
    // and the picture's file name. Two rows with equal names still get separate pictures, because
    // a running number leads the file name.
    const char* window;
    const char* state;
    // The result is a QPointer, so a control destroyed between reaching the state and looking at
    // it turns null instead of dangling. The control may be any one inside the window, as look()
    // goes up to its top-level window.
    std::function<QPointer<QWidget>()> reach;
};

// Measures one reached state at a time and keeps the evidence: a numbered picture for a state that
// could be grabbed and one running text report. It only borrows the driver and moves no window
// itself; the rows do that, and look() must follow the row's reach().
class Audit {
public:
    explicit Audit(Driver& d) : d(d)
    {
        // The folder has to exist before the report is opened in it, since opening a file does not
        // create its folder. Truncate drops the report of an earlier run, while old pictures stay
        // until one of the same name replaces them.
        m_folder = QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("ContrastAudit"));
        QDir().mkpath(m_folder);
        m_report.setFileName(QDir(m_folder).filePath(QStringLiteral("contrast-audit.txt")));
        m_report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    // Grabs window as the screen shows it and measures every text on it.
    void look(const Row& row, const QPointer<QWidget>& shown)
    {
        const std::string where = std::string(row.window) + ", " + row.state;
        // The lookup is repeated inside d.get, where the pointer is tested and used in one step. A
        // row may return a button or a list; its window() is what gets grabbed.
        QPointer<QWidget> window = d.get<QWidget*>([&] { return shown ? shown->window() : nullptr; });
        // A failed ASSERT only returns from look(), not from the test, and it needs a function
        // returning void. The loop that plays the rows therefore asks HasFatalFailure() afterwards
        // and stops there.
        ASSERT_TRUE(window) << where << ": not reached";
        d.pause(400); // painted a moment after it maps
        const QImage image = d.grab(window);
        ASSERT_FALSE(image.isNull()) << where << ": no picture";
        // The number is padded to two digits so the pictures sort in the order of the walk, and a
        // run of other characters becomes one hyphen: the first row gives
        // "01-Start-up-window-first-start". The same name stands in the report's heading.
        const QString name = QStringLiteral("%1-%2-%3")
                                 .arg(++m_number, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(row.window), QString::fromLatin1(row.state))
                                 .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        // The picture is written before anything is measured, so it is there to look at when a
        // text fails.
        image.save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
        // The areas are gathered after the grab and then looked up in that picture, so they match
        // only while the layout stands still between the two. A window that has closed by now
        // yields an empty list, not a crash.
        const QList<journey::TextControl> controls = d.get<QList<journey::TextControl>>([&] {
            return window ? journey::textControlsOf(window) + journey::itemTextsOf(window) + tabTitlesOf(window)
                          : QList<journey::TextControl>();
        });
        QTextStream out(&m_report);
        out << "== " << row.window << " | " << row.state << " (" << name << ".png)\n";
        for (const journey::TextControl& c : controls) {
            const journey::TextContrast m = journey::measureTextContrast(image, c.area, c.backPerLine);
            const bool ok = readable(c, m.ratio);
            // A failing text is led by "!! " and a passing one by blanks of the same width, so the
            // columns stay aligned and the failures can be searched for.
            out << (ok ? "   " : "!! ") << (c.enabled ? "enabled  " : "disabled ") << QString::number(m.ratio, 'f', 2)
                << "  " << m.text.name() << " on " << m.back.name() << "  " << c.what << " \"" << c.text << "\" at "
                << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x" << c.area.height() << "\n";
            // A text that fails does not end the look: EXPECT lets one run list the other
            // unreadable texts of the window too, and the walk goes on to the next row.
            EXPECT_TRUE(ok) << where << ": " << c.what.toStdString() << " \"" << c.text.toStdString() << "\" "
                            << (c.enabled ? "enabled" : "disabled") << ", " << m.text.name().toStdString() << " on "
                            << m.back.name().toStdString() << " = " << m.ratio << " : 1 ("
                            << (c.enabled ? "needs 4.5 at least" : "a dimmed title lies between 1.3 and 3") << ")";
            // The flag adds 1 for a text inside an item and 0 for a control's own text.
            m_items += c.inItem;
        }
        // Written out row by row, so the report holds the states already looked at if a later one
        // breaks off the run.
        out.flush();
    }

    // How many texts inside items were measured so far.
    int itemTexts() const { return m_items; }

    // A figure measured outside the texts (a mark, a face), into the report.
    void note(const QString& line)
    {
        // This second stream writes to the same file as look(). Both flush before they return,
        // which keeps the lines in the order they were written. Rows call this from reach(), so a
        // note stands above the heading of its own state.
        QTextStream out(&m_report);
        out << "   " << line << "\n";
        out.flush();
    }

private:
    // Held by reference, so the driver must outlive the audit; the test declares it first for that
    // reason.
    Driver& d;
    QString m_folder;
    QFile m_report;
    // Goes up only for a window that was reached and grabbed, so the numbers in the file names
    // have no gaps.
    int m_number = 0;
    int m_items = 0;
};

// A user's new text for a field: clicked, all of it selected, typed over.
void typeInto(Driver& d, const QPointer<QWidget>& field, const QString& typed)
{
    d.click(field);
    d.key(field, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the selection, but typing nothing would leave the old text in place. An
    // empty string therefore needs the Delete key to clear the field.
    if (!typed.isEmpty())
        d.type(field, typed);
    else
        d.key(field, Qt::Key_Delete);
}

// The alert shown, answered with buttonText once looked at.
void answer(Driver& d, const QString& buttonText)
{
    d.answerAlert(buttonText);
    // The wait ends when no modal window is left or when the modal one is not a message box. The
    // second case is needed where a modal sheet lies beneath the alert: waiting for no modal
    // window at all would then run into the 10 second limit.
    d.waitFor([] { return !QApplication::activeModalWidget() || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
              10000);
}

// Alert buttons are found by the text they show, so the caller passes the localized string's key
// and the answer works in whichever language is loaded.
QString uiText(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

} // namespace

// Prepares a project, some earlier outputs and a list of recent projects, then plays a table of
// rows through one running application. The rows form a chain: a reach() starts from the windows
// its predecessor left open and often closes them first. A row moved, removed or inserted must
// leave the state that the next one expects.
TEST(ContrastAudit, EveryTextReadsInEveryWindowAndState)
{
    using namespace journey;
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("contrast-audit"));
    // Set before the journey opens a window, so the extra drive, a file inside the test's own
    // folder, is already named when the application comes to look for drives.
    qputenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + s.root + "/burnt-disc.iso").toLocal8Bit());
    ASSERT_TRUE(writeDevProject(s));
    // Outputs that are there already: the wizard asks before it replaces them.
    const QString dvdFolder = s.root + QStringLiteral("/Earlier DVD");
    const QString imageFolder = s.root + QStringLiteral("/Earlier image");
    // The VIDEO_TS subfolder makes this look like a finished DVD, which brings up the replace
    // question when the folder is chosen later.
    ASSERT_TRUE(QDir().mkpath(dvdFolder + QStringLiteral("/VIDEO_TS")));
    ASSERT_TRUE(QDir().mkpath(imageFolder));
    {
        QFile iso(imageFolder + QStringLiteral("/Audit.iso"));
        // Opening for writing is enough to create the empty file, and the block closes it at once.
        // Its name matches "Audit", typed as the image name much later; the two must change
        // together or the replace question never comes.
        ASSERT_TRUE(iso.open(QIODevice::WriteOnly));
    }

    // Three recent projects, so the start-up window lists them.
    QCoreApplication::setOrganizationName(QStringLiteral("Vozuvad Zidorazi"));
    QCoreApplication::setApplicationName(QStringLiteral("Zidorazi"));
    // Entries left from an earlier run would shift the list, so it is emptied before the three
    // projects of this run are noted.
    OVRecentDocuments::clear();
    for (const char* name : {"Summer by the sea.lvk", "Grandmother's ninetieth birthday.lvk"})
        OVRecentDocuments::note(s.root + QLatin1Char('/') + QLatin1String(name));
    // The real project is noted after the two that are only names. The walk opens it by its path
    // in the file panel, so the list itself only needs to show entries, not open them.
    OVRecentDocuments::note(s.projectPath);

    Driver d;
    Audit audit(d);
    // Windows shared between rows: one row fills a pointer and later ones use it, as with editor,
    // set when the photo editor opens and used until its changes are dropped. The lambdas hold
    // these by reference, so they must stay alive until the journey ends, and a window destroyed
    // meanwhile reads as null.
    QPointer<QWidget> sheet, editor, canvas, audio, formats, chooser, recorder;
    const auto find = [&](const QPointer<QWidget>& in, const char* name) {
        return d.findIn(in, QString::fromLatin1(name), 15000);
    };
    const auto modal = [&] { return d.modalWindow(15000); };

    const std::vector<Row> rows = {
        {"Start-up window", "first start", [&] { return d.find(QStringLiteral("LVProjectManagerWindow")); }},
        {"Start-up window", "a recent project chosen by the arrows",
         [&] {
             QPointer<QWidget> start = d.find(QStringLiteral("LVProjectManagerWindow"));
             QPointer<QWidget> list = find(start, "LVRecentProjectList");
             d.tabTo(start, QStringLiteral("LVRecentProjectList"));
             d.realKey(start, Qt::Key_Down);
             // One Down from the first entry leads to index 1, the second entry. Looking before
             // the selection has moved would measure the colours of the previous state.
             d.waitFor([&] {
                 auto* l = qobject_cast<LVInforListView*>(list.data());
                 return l && l->selectedIndex() == 1;
             }, 5000);
             return list;
         }},
        {"Start-up window", "open panel",
         [&] {
             // The panel is left open on purpose: the next row answers it with the project's path.
             d.click(QStringLiteral("LVProjectOpenButton"));
             return visibleWindowOf<QFileDialog>(d);
         }},
        {"Main window", "storyboard",
         [&] {
             d.answerFileDialog(s.projectPath);
             QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
             // The main window gets 3 seconds to become active by itself and is activated only if
             // it does not, as key presses need an active window.
             if (main && !d.waitFor([&] { return main && main->isActiveWindow(); }, 3000))
                 d.activate(main);
             // The first slide's control shows that the project has been loaded. Without it the
             // row returns null, and look() reports the state as not reached rather than measuring
             // an empty storyboard.
             return d.find(QStringLiteral("LVSceneSlide1")) ? main : nullptr;
         }},
        {"Main window", "storyboard, the music list has the keys",
         [&] {
             QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
             QPointer<QWidget> music = d.find(QStringLiteral("LVSceneMusicList"));
             d.tabTo(main, QStringLiteral("LVSceneMusicList"), false, 60);
             d.pause(300);
             // The current row's own pixels, with the keys and once they are gone.
             const auto currentRow = [&] {
                 // Grabs just the strip of the current row out of the viewport, whose coordinates
                 // rowViewportPosition() uses. With no valid current index there is no strip, and
                 // the picture is null.
                 return d.get<QImage>([&] {
                     auto* table = qobject_cast<QTableView*>(music.data());
                     if (!table || !table->currentIndex().isValid())
                         return QImage();
                     const int row = table->currentIndex().row();
                     return table->viewport()
                         ->grab(QRect(0, table->rowViewportPosition(row), table->viewport()->width(), table->rowHeight(row)))
                         .toImage();
                 });
             };
             EXPECT_EQ(d.get<int>([&] {
                 auto* table = qobject_cast<QTableView*>(music.data());
                 return table ? table->currentIndex().row() : -1;
             }), 0) << "the keys do not start on the first row";
             const QImage marked = currentRow();
             d.gui([&] {
                 // The same row is pictured with and without the focus, so whatever differs is the
                 // mark of the keys. The focus is handed back afterwards with the Tab reason,
                 // because the row must still be in its keyboard state when look() grabs the
                 // window.
                 if (music)
                     music->clearFocus();
             });
             d.pause(200);
             const QImage plain = currentRow();
             d.gui([&] {
                 if (music)
                     music->setFocus(Qt::TabFocusReason);
             });
             double strongest = 1;
             const int apart = ovtest::pixelsApart(marked, plain, 3.0, &strongest);
             audit.note(QStringLiteral("music list: the current row against the others, %1 pixels at 3:1, strongest %2 : 1")
                            .arg(apart)
                            .arg(strongest, 0, 'f', 2));
             // As many pixels as the row is wide must stand apart at 3:1, about one full line
             // across it. A row 300 pixels wide needs 300; a faint tint may change far more pixels
             // and still count none.
             EXPECT_GE(apart, marked.width()) << "the current row hardly shows: at most " << strongest << " : 1";
             return music;
         }},
        {"Main window", "storyboard, a music row and a category chosen",
         [&] {
             QPointer<QWidget> music = d.find(QStringLiteral("LVSceneMusicList"));
             // The click goes to the table's viewport and not to the table, because visualRect()
             // answers in viewport coordinates and the header would otherwise shift the point.
             QPointer<QWidget> cells = d.get<QWidget*>([&]() -> QWidget* {
                 auto* table = qobject_cast<QTableView*>(music.data());
                 return table ? table->viewport() : nullptr;
             });
             d.click(cells, d.get<QPoint>([&] {
                 auto* table = qobject_cast<QTableView*>(music.data());
                 return table && table->model() && table->model()->rowCount() > 0
                            ? table->visualRect(table->model()->index(0, 3)).center()
                            : QPoint(10, 10);
             }));
             // The category tree paged down to its chosen category, on its scroll bar.
             QPointer<QWidget> tree = d.find(QStringLiteral("LVExplorerCategoryList"));
             QPointer<QWidget> bar = d.get<QWidget*>([&]() -> QWidget* {
                 // An item view may own several scroll bars, some of them hidden. Only a visible
                 // vertical one can be clicked, and null comes back if the tree shows none.
                 for (auto* b : tree ? tree->findChildren<QScrollBar*>() : QList<QScrollBar*>())
                     if (b->orientation() == Qt::Vertical && b->isVisible())
                         return b;
                 return nullptr;
             });
             // Three clicks in the groove, 20 pixels above the bar's lower end, page the tree
             // down. The height is read anew for each click.
             for (int i = 0; i < 3; ++i)
                 d.click(bar, d.get<QPoint>([&] { return bar ? QPoint(bar->width() / 2, bar->height() - 20) : QPoint(); }));
             d.pause(300);
             return music;
         }},
        {"Main window", "explorer, a thumbnail chosen",
         [&] {
             // Choosing in the explorer drops the music row's selection.
             QPointer<QWidget> thumbs = d.find(QStringLiteral("LVExplorerList"));
             d.click(thumbs, d.get<QPoint>([&] {
                 auto* list = qobject_cast<OVImageListView*>(thumbs.data());
                 return list ? OVFlipRect(list->getItemRect(0), list->height()).center().toPoint() : QPoint(20, 20);
             }));
             d.pause(600); // the list chooses once the double-click time has passed
             return thumbs;
         }},
        {"Main window", "storyboard, a time group selected",
         [&] {
             QPointer<QWidget> field = find(d.find(QStringLiteral("LVSceneSlide1")), "LVSceneSlideDuration");
             QPointer<QWidget> seconds = d.get<QWidget*>([&]() -> QWidget* {
                 // The cast is unchecked, so the object name LVSceneSlideDuration must stay on an
                 // OVTimeEditView. The same holds for the cast in the wait below.
                 auto* f = static_cast<OVTimeEditView*>(field.data());
                 return f ? f->getItemByType(2) : nullptr;
             });
             d.click(seconds);
             d.waitFor([&] {
                 auto* f = static_cast<OVTimeEditView*>(field.data());
                 return f && f->itemIsSelect(f->getItemByType(2));
             }, 5000);
             return field;
         }},
        {"Photo editor", "main strip, nothing to save",
         [&] {
             d.key(d.find(QStringLiteral("LVSceneSlide1")), Qt::Key_Return); // the typing committed
             d.click(find(d.find(QStringLiteral("LVSceneSlide1")), "LVSceneSlideEditButton"));
             editor = d.find(QStringLiteral("RetouvoWindow"));
             canvas = find(editor, "RetouvoCanvas");
             return editor;
         }},
        {"Photo editor", "crop strip",
         [&] {
             d.click(find(editor, "RetouvoCropButton"));
             return find(editor, "RetouvoCropOkButton");
         }},
        {"Photo editor", "rotate strip, nothing turned",
         [&] {
             // The crop is cancelled, not accepted, so the rotate strip opens with nothing turned,
             // as this row's name promises.
             d.click(find(editor, "RetouvoCropCancelButton"));
             d.click(find(editor, "RetouvoRotateButton"));
             return find(editor, "RetouvoTurnRightButton");
         }},
        {"Photo editor", "rotate strip, turned",
         [&] {
             QPointer<QWidget> reset = find(editor, "RetouvoRotateResetButton");
             d.click(find(editor, "RetouvoTurnRightButton"));
             // The reset button becomes enabled once there is a turn to undo, which makes it the
             // sign that the click has taken effect.
             d.waitFor([&] { return reset && reset->isEnabled(); }, 5000);
             return reset;
         }},
        {"Photo editor", "main strip, something to save",
         [&] {
             // Accepting the turn is what gives the editor something to save. The Save button must
             // be both shown and enabled, or the row would measure its dimmed title again.
             d.click(find(editor, "RetouvoRotateOkButton"));
             QPointer<QWidget> save = find(editor, "RetouvoSaveButton");
             d.waitFor([&] { return save && save->isVisible() && save->isEnabled(); }, 5000);
             return save;
         }},
        {"Photo editor", "text strip, no caption taken up",
         [&] {
             d.click(find(editor, "RetouvoTextButton"));
             return find(editor, "RetouvoAddTextButton");
         }},
        {"Photo editor", "text strip, a caption typed",
         [&] {
             d.click(find(editor, "RetouvoAddTextButton"));
             // The caption goes in at the canvas's centre. The next row clicks 30 pixels to the
             // right of this same point to hit the word, so the two points belong together.
             d.click(canvas, d.get<QPoint>([&] { return canvas ? canvas->rect().center() : QPoint(); }));
             QPointer<QWidget> field = find(editor, "RetouvoTextField");
             d.type(field, QStringLiteral("Holiday"));
             return field;
         }},
        {"Photo editor", "text strip, a caption taken up",
         [&] {
             // Return ends the typing. The pause lets the canvas settle before the click that
             // takes the caption up again.
             d.key(find(editor, "RetouvoTextField"), Qt::Key_Return);
             d.pause(300);
             // On the caption's word, which starts where the first click was.
             d.click(canvas, d.get<QPoint>([&] { return canvas ? canvas->rect().center() + QPoint(30, 0) : QPoint(); }));
             QPointer<QWidget> bold = find(editor, "RetouvoBoldButton");
             // Bold can be used only with a caption taken up, so waiting for it to be enabled
             // tells whether the click landed on the word.
             d.waitFor([&] { return bold && bold->isEnabled(); }, 5000);
             return bold;
         }},
        {"Photo editor", "text strip, Bold and Italic pressed",
         [&] {
             // Both buttons stay pressed after the loop, so the look that follows measures their
             // titles on the pressed face.
             for (const char* name : {"RetouvoBoldButton", "RetouvoItalicButton"}) {
                 QPointer<QWidget> toggle = find(editor, name);
                 // The unpressed picture has to be taken before the click, as it is the reference
                 // for both checks below.
                 const QImage up = d.grab(toggle);
                 d.click(toggle);
                 EXPECT_TRUE(d.waitFor([&] {
                     auto* b = qobject_cast<QAbstractButton*>(toggle.data());
                     return b && b->isChecked();
                 }, 5000)) << name << " does not stay pressed on the caption";
                 d.pause(300);
                 const QImage down = d.grab(toggle);
                 // More than a fifth of the button's pixels must change. A thin frame around it
                 // would not reach that, but a new face colour does.
                 EXPECT_GT(changed(up, down), 0.2) << name << " looks the same pressed";
                 // The faces: the most common colour of each look.
                 const QColor upFace = journey::measureTextContrast(up, up.rect()).back;
                 const QColor downFace = journey::measureTextContrast(down, down.rect()).back;
                 const double apart = contrastRatio(upFace, downFace);
                 audit.note(QStringLiteral("%1: pressed %2 against unpressed %3, %4 : 1")
                                .arg(QString::fromLatin1(name), downFace.name(), upFace.name())
                                .arg(apart, 0, 'f', 2));
                 // Pixel count alone would accept a large but faint change, so the two faces must
                 // also stand 3:1 apart in contrast.
                 EXPECT_GE(apart, 3.0) << name << " pressed stands only " << apart << " : 1 from unpressed";
             }
             return find(editor, "RetouvoBoldButton");
         }},
        {"Photo editor", "effects strip",
         [&] {
             d.click(find(editor, "RetouvoTextOkButton"));
             d.click(find(editor, "RetouvoEffectsButton"));
             return find(editor, "RetouvoEffectCancelButton");
         }},
        {"Photo editor", "keep the changes question",
         [&] {
             // The effects strip is left first, so that Escape goes to the editor itself. With the
             // turn and the caption still unsaved, closing brings up the question.
             d.click(find(editor, "RetouvoEffectCancelButton"));
             d.key(editor, Qt::Key_Escape);
             return visibleWindowOf<QMessageBox>(d);
         }},
        {"Main window", "timeline",
         [&] {
             answer(d, uiText("LV_C_CANCEL")); // the changes dropped
             // The editor must be gone before the main window is activated, or the click on the
             // timeline button could meet the editor instead.
             d.waitFor([&] { return !editor || !editor->isVisible(); }, 10000);
             d.activate(d.find(QStringLiteral("LVMainWindow")));
             d.click(d.find(QStringLiteral("LVStoryboardTimelineButton")));
             return d.find(QStringLiteral("LVTimeLineView"));
         }},
        {"Main window", "timeline, the music clip chosen",
         [&] {
             QPointer<QWidget> clip = find(d.find(QStringLiteral("LVTimeLineView")), "LVTimeLineMusic1");
             // The point lies 40 pixels in, or in the middle of a shorter clip, so it always falls
             // on the clip: 200 pixels wide gives 40, and 50 pixels wide gives 25.
             d.click(clip, QPoint(d.get<int>([&] { return clip ? std::min(40, clip->width() / 2) : 0; }),
                                  d.get<int>([&] { return clip ? clip->height() / 2 : 0; })));
             d.pause(300);
             return clip;
         }},
        {"Recording sheet", "opened",
         [&] {
             d.click(d.find(QStringLiteral("LVExplorerRecordButton")));
             recorder = d.find(QStringLiteral("OVSoundCaptureWnd"));
             return recorder;
         }},
        {"Audio clip dialog", "opened",
         [&] {
             d.click(find(recorder, "OVSoundCaptureCancelButton"));
             // The recording sheet is waited out before the timeline is touched, since a window
             // still closing could take the double click.
             d.waitFor([&] { return !recorder || !recorder->isVisible(); }, 10000);
             d.activate(d.find(QStringLiteral("LVMainWindow")));
             QPointer<QWidget> clip = find(d.find(QStringLiteral("LVTimeLineView")), "LVTimeLineMusic1");
             d.doubleClick(clip, QPoint(d.get<int>([&] { return clip ? std::min(40, clip->width() / 2) : 0; }),
                                        d.get<int>([&] { return clip ? clip->height() / 2 : 0; })));
             audio = d.find(QStringLiteral("LVAudioEditWindow"));
             return audio;
         }},
        {"Audio clip dialog", "fades on, a field empty",
         [&] {
             d.click(find(audio, "LVAudioEditFadeCheck"));
             // The empty string makes typeInto() press Delete, which leaves the fade field blank
             // for this look.
             typeInto(d, find(audio, "LVAudioEditFadeInField"), QString());
             return audio;
         }},
        {"Audio clip dialog", "fades longer than the clip",
         [&] {
             typeInto(d, find(audio, "LVAudioEditFadeInField"), QStringLiteral("999"));
             typeInto(d, find(audio, "LVAudioEditFadeOutField"), QStringLiteral("1"));
             return audio;
         }},
        {"Export wizard", "settings page",
         [&] {
             d.click(find(audio, "LVAudioEditCancelButton"));
             d.waitFor([&] { return !audio || !audio->isVisible(); }, 10000);
             d.activate(d.find(QStringLiteral("LVMainWindow")));
             d.click(QStringLiteral("LVCreateVideoButton"));
             return d.find(QStringLiteral("LVExportSettingsPage"));
         }},
        {"Export wizard", "format chooser pulled down",
         [&] {
             d.click(find(d.find(QStringLiteral("LVExportSettingsPage")), "LVExportFormatButton"));
             // The menu is remembered because the next row has to see it closed before it can go
             // on.
             formats = visibleWindowOf<QMenu>(d);
             d.pause(300);
             return formats;
         }},
        {"DVD wizard", "menu designer page",
         [&] {
             // The chooser closed as a user closes it.
             d.realKey(d.get<QWidget*>([] { return QApplication::activeWindow(); }), Qt::Key_Escape);
             // An open menu takes the mouse and keys for itself, so a menu that ignores Escape for
             // 5 seconds is hidden directly. Otherwise the click on Cancel would only close the
             // menu.
             if (!d.waitFor([&] { return !formats || !formats->isVisible(); }, 5000))
                 d.gui([&] {
                     if (formats)
                         formats->hide();
                 });
             d.click(QStringLiteral("LVExportSettingsCancelButton"));
             // A timeout of 0 makes find() look once, which leaves the waiting to waitFor(). With
             // its usual timeout, a single check could use up most of the 10 seconds.
             d.waitFor([&] { return !d.find(QStringLiteral("LVExportSettingsPage"), 0); }, 10000);
             d.activate(d.find(QStringLiteral("LVMainWindow")));
             d.click(QStringLiteral("LVBurnDVDButton"));
             sheet = d.find(QStringLiteral("DVDCreatorSheet"));
             return find(sheet, "DVDMenuMusicButton");
         }},
        {"Thumbnail chooser", "opened from the DVD wizard",
         [&] {
             d.click(find(sheet, "DVDThumbnailButton"));
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             return chooser;
         }},
        {"Thumbnail chooser", "the second picture chosen",
         [&] {
             QPointer<QWidget> pictures = d.get<QWidget*>([&]() -> QWidget* {
                 // The right list: the slides of the slideshow chosen on the left.
                 QWidget* right = nullptr;
                 for (auto* l : chooser ? chooser->findChildren<OVImageListView*>() : QList<OVImageListView*>())
                     if (l->isVisible() && (!right || l->mapTo(chooser, QPoint()).x() > right->mapTo(chooser, QPoint()).x()))
                         right = l;
                 return right;
             });
             d.click(pictures, d.get<QPoint>([&] {
                 auto* list = qobject_cast<OVImageListView*>(pictures.data());
                 return list ? OVFlipRect(list->getItemRect(1), list->height()).center().toPoint() : QPoint(20, 20);
             }));
             d.pause(600);
             return chooser;
         }},
        {"DVD wizard", "caption editor",
         [&] {
             d.realKey(chooser, Qt::Key_Escape);
             // The chooser is closed directly if Escape does not do it within 5 seconds, because
             // the sheet below must be free again for the double click on its canvas.
             if (!d.waitFor([&] { return !chooser || !chooser->isVisible(); }, 5000))
                 d.gui([&] {
                     if (chooser)
                         chooser->close();
                 });
             d.activate(sheet);
             QPointer<QWidget> menuCanvas = find(sheet, "DVDMenuCanvas");
             // The double click must land on the first caption to open its editor, so the middle
             // of the caption's rectangle is worked out and flipped over the canvas's height to
             // suit Qt's downward y.
             d.doubleClick(menuCanvas, d.get<QPoint>([&] {
                 auto* c = static_cast<OVMenuWindowView*>(menuCanvas.data());
                 const COVRectEx r = c ? c->captionViewRect(0) : COVRectEx();
                 return c ? OVFlipPoint(COVPointEx(r.x + r.w / 2, r.y + r.h / 2), c->height()).toPoint() : QPoint();
             }));
             return find(sheet, "DVDMenuCaptionField");
         }},
        {"DVD wizard", "caption colour panel",
         [&] {
             d.click(find(sheet, "DVDMenuColourButton"));
             return d.find(QStringLiteral("DVDMenuColourPanel"));
         }},
        {"DVD wizard", "caption font panel",
         [&] {
             QPointer<QWidget> colours = d.find(QStringLiteral("DVDMenuColourPanel"));
             // The colour panel is a separate window that stays open by itself. It is hidden here
             // so that it cannot lie over the sheet's font button.
             d.gui([&] {
                 if (colours)
                     colours->hide();
             });
             d.click(find(sheet, "DVDMenuFontButton"));
             return d.find(QStringLiteral("DVDMenuFontPanel"));
         }},
        {"DVD wizard", "menu music panel",
         [&] {
             QPointer<QWidget> fonts = d.find(QStringLiteral("DVDMenuFontPanel"));
             d.gui([&] {
                 if (fonts)
                     fonts->hide();
             });
             d.activate(sheet);
             d.click(find(sheet, "DVDMenuCanvas"), QPoint(4, 4)); // the caption editor closed
             d.click(find(sheet, "DVDMenuMusicButton"));
             return visibleWindowOf<QFileDialog>(d);
         }},
        {"DVD wizard", "output page, burn a disc",
         [&] {
             QPointer<QWidget> panel = visibleWindowOf<QFileDialog>(d);
             d.key(panel, Qt::Key_Escape);
             d.waitFor([&] { return !panel || !panel->isVisible(); }, 10000);
             d.click(find(sheet, "DVDNextButton"));
             // The result is not used; the call serves as a wait until the output page is there
             // before its buttons are clicked.
             find(sheet, "DVDOutputPage");
             d.click(find(sheet, "DVDBurnKindButton"));
             // Clearing the disc's name prepares the next row, where OK must be refused with an
             // alert.
             typeInto(d, find(sheet, "DVDDiscName"), QString());
             return find(sheet, "DVDDiscName");
         }},
        {"DVD wizard", "alert: the disc needs a name",
         [&] {
             d.click(find(sheet, "DVDOKButton"));
             return modal();
         }},
        {"DVD wizard", "output page, an image",
         [&] {
             answer(d, uiText("LV_C_OK"));
             d.click(find(sheet, "DVDIsoKindButton"));
             d.click(find(sheet, "DVDIsoPathButton"));
             d.answerFileDialog(imageFolder);
             // A slash separates folders in a path, so "a/b" cannot be a file name and OK leads to
             // the alert in the next row.
             typeInto(d, find(sheet, "DVDIsoName"), QStringLiteral("a/b"));
             return find(sheet, "DVDIsoName");
         }},
        {"DVD wizard", "alert: the image name cannot be a file name",
         [&] {
             d.click(find(sheet, "DVDOKButton"));
             return modal();
         }},
        {"DVD wizard", "question: replace the image",
         [&] {
             answer(d, uiText("LV_C_OK"));
             // With imageFolder already chosen, the name "Audit" leads to the Audit.iso created at
             // the start, so OK asks before replacing it.
             typeInto(d, find(sheet, "DVDIsoName"), QStringLiteral("Audit"));
             d.click(find(sheet, "DVDOKButton"));
             return modal();
         }},
        {"DVD wizard", "output page, a folder",
         [&] {
             // Cancel keeps the earlier image and leaves the sheet open, which the folder output
             // below still needs.
             answer(d, uiText("LV_C_CANCEL"));
             d.click(find(sheet, "DVDFolderKindButton"));
             d.click(find(sheet, "DVDFolderPathButton"));
             d.answerFileDialog(dvdFolder);
             return find(sheet, "DVDFolderPathButton");
         }},
        {"DVD wizard", "question: replace the DVD folder",
         [&] {
             d.click(find(sheet, "DVDOKButton"));
             return modal();
         }},
        {"Export wizard", "finished, its bar filled",
         [&] {
             // Cancelling here keeps the earlier DVD folder and means that no burning or authoring
             // runs during the audit; the export below is the one job carried through.
             answer(d, uiText("LV_C_CANCEL"));
             d.realKey(sheet, Qt::Key_Escape);
             d.waitFor([&] { return !sheet || !sheet->isVisible(); }, 10000);
             d.activate(d.find(QStringLiteral("LVMainWindow")));
             d.click(QStringLiteral("LVCreateVideoButton"));
             QPointer<QWidget> settings = d.find(QStringLiteral("LVExportSettingsPage"));
             d.click(find(settings, "LVExportFolderButton"));
             d.answerFileDialog(s.root);
             d.click(find(settings, "LVExportStartButton"));
             QPointer<QWidget> bar = d.find(QStringLiteral("LVExportProgressBar1"));
             // The percentage on the filled bar, as the bar draws it.
             EXPECT_TRUE(d.waitFor([&] {
                 // The export really runs, hence the limit of two minutes. The value must be 100,
                 // because only then does the chunk lie behind the whole percentage.
                 auto* b = qobject_cast<QProgressBar*>(bar.data());
                 return b && b->value() == 100;
             }, 120000)) << "the export did not finish";
             // The bar is asked to draw itself instead of being grabbed from the screen, so the
             // alert that announces the end cannot cover it.
             const QImage picture = d.get<QImage>([&] { return bar ? bar->grab().toImage() : QImage(); });
             picture.save(QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("ContrastAudit/export-bar-filled.png")));
             // Inside the frame and the chunk's bevel: the gradient the title stands on.
             const QRect chunk = picture.rect().adjusted(3, 2, -3, -2);
             const journey::TextContrast m = journey::measureTextContrast(picture, chunk, true);
             QColor lightest = m.back;
             // Reads the back of the chunk one pixel row at a time and keeps the lightest. For a
             // title lighter than the bar, that row is the hardest to read on, so a ratio that
             // holds there holds on the darker rows as well. The average back would hide a pale
             // band.
             for (int y = chunk.top(); y <= chunk.bottom(); ++y) {
                 const QColor line = journey::measureTextContrast(picture, QRect(chunk.left(), y, chunk.width(), 1)).back;
                 if (relativeLuminance(line) > relativeLuminance(lightest))
                     lightest = line;
             }
             const double ratio = contrastRatio(m.text, lightest);
             audit.note(QStringLiteral("export: the filled bar's percentage, %1 on the chunk's lightest line %2, %3 : 1")
                            .arg(m.text.name(), lightest.name())
                            .arg(ratio, 0, 'f', 2));
             // Held to the full 4.5, without the allowance for thin strokes, like the text drawn
             // inside items.
             EXPECT_GE(ratio, kReadable) << "the filled bar's percentage " << m.text.name().toStdString() << " on "
                                         << lightest.name().toStdString() << " = " << ratio << " : 1";
             return modal(); // the alert that says it is done
         }},
    };

    const int result = runJourney(d, [&] {
        // The rows run strictly in the table's order. The trace set for a row also covers its
        // reach(), so a failed wait or check in there names the state it belongs to.
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.window) + ", " + row.state);
            const QPointer<QWidget> shown = row.reach();
            audit.look(row, shown);
            // Fatal means that a state was not reached or could not be grabbed. The later rows
            // build on it and would each run into their own timeouts, so the walk ends here with
            // the list of windows. Unreadable texts are not fatal and do not stop it.
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "the audit stopped; windows:\n" << d.describeWindows().toStdString();
                return 3;
            }
        }
        // Closes the alert left open by the last row, so the journey ends with no modal window
        // waiting.
        answer(d, uiText("LV_C_OK"));
        return 0;
    });
    (void)result;
    // A look that finds no texts has nothing to fail, so a broken search inside the lists would go
    // unnoticed. More than 40 item texts over the whole walk shows that they were really measured.
    EXPECT_GT(audit.itemTexts(), 40) << "the texts inside lists, tables, trees, thumbnails and clips were not found";
}
