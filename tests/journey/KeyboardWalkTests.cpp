// Every window and dialog from the keyboard, in the real application: for
// each, Tab from the control that has the focus when it opens reaches every
// control a user acts on, each stop's focus stands 3:1 from its unfocused
// look in the window's pixels, and Return or Escape end the dialog as its default
// and cancel buttons do. One table of windows, walked in one run.
#include "JourneyDriver.h"
#include "ProgramRun.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <LVContrast.h>
#include <OVImageListView.h>
#include <LVImageViewForControl.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using journey::Driver;
using journey::visibleWindowOf;
using journey::JourneyState;

// A control a user acts on: buttons, fields, boxes, lists, sliders and the
// views that draw themselves and show the shared ring. Inner parts of a
// composite control (a box's field, a list's cells, a scroll bar) stand for it.
bool actedOn(QWidget* w)
{
    // A read-only field the keys never enter only shows a value.
    if (auto* field = qobject_cast<QLineEdit*>(w); field && field->isReadOnly() && field->focusPolicy() == Qt::NoFocus)
        return false;
    // The casts match subclasses too, so a custom button or list counts without being named here.
    // QScrollBar is itself a QAbstractSlider and has to be ruled out by hand. A view that paints
    // itself matches none of these classes and comes in by setting lvShowsFocusRing; where the
    // property is not set, toBool() gives false.
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)) ||
           w->property("lvShowsFocusRing").toBool();
}

// Gives the list that walkWindow holds against the stops Tab made. A control left out here can
// never be reported as unreached, so each condition below also sets the limit of what the test
// demands.
QList<QWidget*> controlsOf(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren also returns what lies in dialogs parented to this window, so w->window()
        // keeps those out. isVisibleTo drops the controls on hidden pages of a wizard, and
        // disabled controls are skipped because they cannot take the focus.
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || !actedOn(w))
            continue;
        bool inner = false;
        // Climbs from the control towards the window and stops at the first composite parent. The
        // field inside an editable combo box passes actedOn, but its parent is a QComboBox, so
        // inner becomes true and only the box is listed. The window itself is not tested.
        for (QWidget* p = w->parentWidget(); p && p != window && !inner; p = p->parentWidget())
            inner = qobject_cast<QAbstractItemView*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                    qobject_cast<QComboBox*>(p) || qobject_cast<QScrollBar*>(p) ||
                    p->property("lvShowsFocusRing").toBool();
        if (!inner)
            out << w;
    }
    return out;
}

// The text made here serves the failure messages, the names of the saved pictures and the filter()
// checks of EveryStopShowsItHasTheKeys, which look for object names in it. Changing the format
// must keep the object name in the text.
QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("(gone)");
    QWidget* named = ovtest::namedControl(w);
    // A nameless control must not borrow the name of its whole window, so a named widget that is a
    // window is passed over. The class name stands in whenever no object name was found.
    QString name = named && !named->isWindow() ? named->objectName() : QString();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(b->text());
    return name;
}

// Pixels whose focused look stands 3:1 or more from their unfocused look: a
// focus indicator a user can see (the non-text contrast of WCAG 2.1, measured
// as WCAG 2.2 measures a focus indicator, pixel against the same pixel).
int strongPixels(const QImage& a, const QImage& b)
{
    // The result is a count of pixels, not a yes or no. Callers take more than 20 as a visible
    // focus, so 20 still fails and 21 passes.
    return ovtest::pixelsApart(a, b);
}

// What a walk found, read on the GUI thread.
struct Walk {
    QStringList stops;      // the controls Tab stopped on, in order
    QStringList unreached;  // controls a user acts on that Tab never reached
    QStringList unshown;    // stops whose focus shows nothing
    bool focused = false;   // something had the focus when the window opened
};

// Each stop's focus must stand 3:1 from its unfocused look.
Walk walkWindow(QWidget* window, const QString& pictureName)
{
    Walk walk;
    // Read before tabWalk, which moves the focus. Afterwards it would no longer tell whether the
    // window gave a control the focus when it opened.
    walk.focused = window->focusWidget() != nullptr;
    ovtest::saveRendering(window->grab().toImage(), pictureName);
    // The main window has a stop for every slide's buttons and time fields.
    std::vector<ovtest::FocusStop> stops = ovtest::tabWalk(window, 400);
    // A lone stop (an alert's only button) keeps the focus through Tab: its
    // unfocused look is the window's with no focus at all.
    if (stops.size() == 1 && stops.front().control) {
        QWidget* lone = stops.front().control;
        lone->clearFocus();
        // The focus change and the repaint it causes are handled here, before the grab. The grab
        // then shows the button without its ring.
        QApplication::processEvents();
        stops.front().unfocused = window->grab(stops.front().area).toImage();
        // The focus goes back to the button because the table may send Return to this same alert
        // right after the walk. The Tab reason matches how a keyboard user arrives, and a control
        // may draw its ring for that reason only.
        lone->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    for (const ovtest::FocusStop& s : stops) {
        walk.stops << describe(s.control);
        // A ring two pixels wide round a small control, at the least.
        if (ovtest::differingPixels(s.focused, s.unfocused) <= 20 || strongPixels(s.focused, s.unfocused) <= 20)
            walk.unshown << describe(s.control);
        // Each run of characters outside the set becomes one hyphen, so a stop described as
        // DVDOKButton "OK" is saved under DVDOKButton-OK- behind its number. The number is the
        // length of walk.stops after the append, so the first stop is 1 and the pictures sort by
        // the order of the walk.
        QString stop = describe(s.control);
        stop.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        ovtest::saveRendering(s.focused, QStringLiteral("%1-%2-%3").arg(pictureName).arg(walk.stops.size()).arg(stop));
    }
    // A composite control counts as reached when the focus landed on it or on something inside it,
    // since controlsOf lists only the outer control while Tab may stop on its inner field. A stop
    // whose control has gone is null and reaches nothing.
    for (QWidget* w : controlsOf(window)) {
        bool reached = false;
        for (const ovtest::FocusStop& s : stops)
            reached = reached || (s.control && (s.control == w || w->isAncestorOf(s.control)));
        if (!reached)
            walk.unreached << describe(w);
    }
    return walk;
}

// One row: how the window is reached (the widget returned lies in it), whether
// its Tab walk is checked, and a key that ends it with what must hold after.
struct Row {
    // Window and state together form the trace text and the name of the row's pictures, so the
    // pair should stay distinct from the other rows.
    const char* window;
    const char* state;
    // Runs on the script thread and may do a good deal of work: open windows, press keys and check
    // things on the way. Any widget inside the wanted window will do as the result, since the
    // runner takes its window(). A null result is reported as not reached and ends the run.
    std::function<QPointer<QWidget>()> reach;
    bool walk;
    Qt::Key key;                     // Qt::Key_unknown: none
    // Polled after the key until it holds or the wait runs out, so it must be cheap to repeat and
    // must not change anything. It is left null only in rows whose key is Qt::Key_unknown, because
    // the runner calls it for all others.
    std::function<bool()> ended;     // true once the key did what its button does
};

bool noMessageBox()
{
    // Only visible boxes count. A box that has been closed but not yet deleted is still among the
    // top-level widgets and must not be taken for an open one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return false;
    return true;
}

bool shown(const QPointer<QWidget>& w)
{
    // A QPointer turns null when its widget is deleted, so a window that was hidden and one that
    // was destroyed on closing both read as not shown. The rows can therefore test for closing
    // without knowing which of the two happens.
    return w && w->isVisible();
}

// The tab strip's first thumbnail, as the tab shows it.
QPointer<QWidget> firstTabThumbnail(Driver& d, const QPointer<QWidget>& main)
{
    // The lookup runs through get, on the GUI thread, because the widget tree belongs to it. A
    // missing window, a missing strip or a strip without thumbnails all give null.
    return d.get<QWidget*>([&]() -> QWidget* {
        QWidget* strip = main ? main->findChild<QWidget*>(QStringLiteral("OVTabLabelView")) : nullptr;
        const QList<LVImageViewForControl*> views =
            strip ? strip->findChildren<LVImageViewForControl*>() : QList<LVImageViewForControl*>();
        return views.isEmpty() ? nullptr : views.first();
    });
}

// The thumbnail a saved project names for its first slideshow.
QString savedThumbnailId(const QString& path)
{
    // Reads the file on disk and not the running application, so it shows what was really saved.
    // The first thumbnail_id in the file is taken. An unreadable file and a file without the
    // attribute both give an empty string, which fails the comparison with a picture's id.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("thumbnail_id=\"([^\"]*)\"")).match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// A copy of a damaged project that also lost a slide: the project's show
// with a picture that is not in the library, then a second show cut short.
bool writeDamagedCopy(const QString& project, const QString& copy)
{
    QFile in(project);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The copy is put together as text and not through an XML writer, since the result has to be
    // malformed: a writer would close the elements that must stay open.
    QString xml = QString::fromUtf8(in.readAll());
    const qsizetype start = xml.indexOf(QStringLiteral("<Slideshow"));
    const qsizetype end = xml.indexOf(QStringLiteral("</Slideshow>"), start);
    if (start < 0 || end < 0)
        return false;
    // The 12 is the length of the closing tag </Slideshow>, so that the tag is part of the show.
    // With the opening tag at 100 and the closing one at 900, mid takes 812 characters from 100.
    QString show = xml.mid(start, end + 12 - start);
    QString cut = show;
    cut.replace(QStringLiteral("name=\"Journey\""), QStringLiteral("name=\"Journey cut\""));
    // Half the length of the whole show leaves the second one without its closing tag. It is cut
    // from a copy taken before the picture is renamed below, so the missing picture is put only
    // into the first, complete show.
    cut.truncate(show.size() / 2);
    show.replace(QStringLiteral("journey-photo-3"), QStringLiteral("journey-photo-gone"));
    QFile out(copy);
    // What followed the first show in the project, the closing tags of the outer elements
    // included, is not written. The file ends in the middle of the second show.
    return out.open(QIODevice::WriteOnly) && out.write((xml.left(start) + show + cut).toUtf8()) > 0;
}

} // namespace

TEST(KeyboardWalk, EveryWindowFromTheKeyboard)
{
    // The recording sheet records a generated tone: the test machine has no microphone.
    qputenv("ZIDORAZI_SOUND_INPUT", "tone");
    // One state and one application serve the whole table. What a row does to the project, such as
    // choosing a thumbnail or applying an effect, is still there for the rows after it.
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("keyboard-walk"));
    // Must come before runJourney, because the application reads the resource library when it
    // starts and the project's pictures have to be in it by then.
    ASSERT_TRUE(journey::writeDevProject(s));
    const QString dvdFolder = s.root + QStringLiteral("/Earlier DVD");
    // The VIDEO_TS folder makes this look like a DVD folder that already exists. The row with the
    // question about replacing it picks this folder and relies on it being there.
    ASSERT_TRUE(QDir().mkpath(dvdFolder + QStringLiteral("/VIDEO_TS")));

    Driver d;
    // Filled by the reach functions and read by later rows and by their ended checks. They are
    // QPointers because the windows close while the table still holds them, and a closed window
    // may be deleted.
    QPointer<QWidget> main, exportSheet, formatMenu, dvdSheet, chooser, editor;
    const auto find = [&](const QPointer<QWidget>& in, const char* name) {
        return d.findIn(in, QString::fromLatin1(name), 15000);
    };
    // Real keys go where the user's would, to the active window. After another window was open the
    // main window may not be active yet, so the helper waits for the activation to take hold
    // before a row sends keys.
    const auto toMain = [&] {
        d.activate(main);
        d.waitFor([&] { return main && main->isActiveWindow(); }, 5000);
    };
    // Ctrl+A selects the old text so that typing replaces it. An empty text needs its own key:
    // typing nothing would leave the old name selected and in place.
    const auto typeInto = [&](const QPointer<QWidget>& field, const QString& typed) {
        d.click(field);
        d.key(field, Qt::Key_A, Qt::ControlModifier);
        if (typed.isEmpty())
            d.key(field, Qt::Key_Delete);
        else
            d.type(field, typed);
    };

    // The picture list's marks, as its delegate answers them.
    const auto marked = [&](const QPointer<QWidget>& list, int64_t index) {
        // A list that has gone, a list without a delegate and a delegate without an answer all
        // count as not marked. A check that an item is not marked therefore passes on a deleted
        // list too, which is why most rows pair it with one that must be marked.
        return d.get<bool>([&] {
            auto* view = qobject_cast<OVImageListView*>(list.data());
            return view && view->getDelegate() &&
                   view->getDelegate()->OVILV_Delegate_IsSelectItem(index, view).value_or(false);
        });
    };
    const auto enabled = [&](const QPointer<QWidget>& w) { return d.get<bool>([&] { return w && w->isEnabled(); }); };
    const auto realKeys = [&](const QPointer<QWidget>& window, std::initializer_list<Qt::Key> keys) {
        for (Qt::Key k : keys)
            d.realKey(window, k);
    };
    QPointer<QWidget> recordSheet, explorerList, pictures;
    // The rows of the effect list, the thumbnail kept through Escape and the stacked alerts.
    QPointer<QWidget> effects, canvas, tabThumbnail, alert;
    QImage canvasBefore, tabBefore, dvdFrameBefore;
    QStringList alertsAnswered;
    const QString damagedCopy = s.root + QStringLiteral("/Journey copy.lvk");
    // Saves by Ctrl+S and waits for the file to be written.
    const auto saveByKeys = [&] {
        // The project file exists from the start, so its existence proves nothing. The time is
        // read before the key is sent, and any change of it counts as the save. False means the
        // time stayed the same until the wait ran out.
        const QDateTime before = QFileInfo(s.projectPath).lastModified();
        toMain();
        d.realKey(main, Qt::Key_S, Qt::ControlModifier);
        return d.waitFor([&] { return QFileInfo(s.projectPath).lastModified() != before; }, 10000);
    };
    // How w looks once its pictures have come: two looks a moment apart
    // agree, waited for while the program or the X server still works.
    const auto settledLook = [&](const QPointer<QWidget>& w) {
        // Starts out null, and a null grab is not accepted, so at least two real looks are
        // compared. Looks A, B, B end at the third and give B. If the wait runs out first, the
        // latest look is returned even though it was still changing.
        QImage last;
        zido::test::waitWhileWorking(
            [&] {
                const QImage now = d.grab(w);
                if (!now.isNull() && now == last)
                    return true;
                last = now;
                d.pause(300);
                return false;
            },
            std::chrono::milliseconds(3000));
        return last;
    };
    // Opens the DVD wizard and leaves it open in dvdSheet, because both callers go on with it: one
    // closes it by Escape, the other hands it to the next rows. Calling it while the wizard is up
    // would click a button behind it.
    const auto dvdFrame = [&] {
        toMain();
        d.click(QStringLiteral("LVBurnDVDButton"));
        dvdSheet = d.find(QStringLiteral("DVDCreatorSheet"));
        return settledLook(find(dvdSheet, "DVDMenuView"));
    };
    // Stays -1 until the list was counted. The recording row checks for 0 or more as well, since a
    // failed count would otherwise pass against an empty list: -1 + 1 is 0.
    int64_t musicBefore = -1;
    const auto listCount = [&] {
        return d.get<int64_t>([&]() -> int64_t {
            auto* view = qobject_cast<OVImageListView*>(explorerList.data());
            return view ? view->currentLayout().count : -1;
        });
    };

    // The order of the rows is part of the test. Many start from the window the row before left
    // open, or from the choice it made, so a row that is moved or taken out can break those after
    // it.
    const std::vector<Row> rows = {
        {"Main window", "the project open",
         [&] {
             d.find(QStringLiteral("LVProjectManagerWindow"));
             d.click(QStringLiteral("LVProjectOpenButton"));
             d.answerFileDialog(s.projectPath);
             main = d.find(QStringLiteral("LVMainWindow"));
             // The first slide is waited for as well as the window, since the later rows work on
             // the slides of the opened project.
             d.find(QStringLiteral("LVSceneSlide1"));
             toMain();
             // The category tree's first three groups stand whole at the default size.
             const QStringList cut = d.get<QStringList>([&] {
                 QStringList out;
                 QWidget* tree = main ? main->findChild<QWidget*>(QStringLiteral("LVExplorerCategoryList")) : nullptr;
                 if (!tree)
                     return QStringList{QStringLiteral("(no tree)")};
                 // A row is a group when its expand button has not been hidden. isHidden() is
                 // asked and not isVisible(), so that a group which cannot be seen at the moment
                 // still counts and can be reported as cut.
                 QList<QWidget*> groups;
                 for (QWidget* row : tree->findChildren<QWidget*>(QStringLiteral("OVTreeListRow")))
                     if (auto* expand = row->findChild<QWidget*>(QStringLiteral("OVTreeListExpandButton"));
                         expand && !expand->isHidden())
                         groups << row;
                 // findChildren follows the order of the widget tree, not of the screen. The
                 // positions are mapped into the tree's coordinates, as the rows may have
                 // different parents, and sorted from top to bottom.
                 std::sort(groups.begin(), groups.end(), [tree](QWidget* a, QWidget* b) {
                     return a->mapTo(tree, QPoint()).y() < b->mapTo(tree, QPoint()).y();
                 });
                 for (int i = 0; i < 3; ++i) {
                     if (i >= groups.size()) {
                         out << QStringLiteral("(group %1 missing)").arg(i + 1);
                         continue;
                     }
                     // The whole row must lie inside the tree. In a tree 200 pixels high, a group
                     // 24 high that starts at 190 shows only its upper part and is reported,
                     // although isVisible() is true for it.
                     const QRect at(groups[i]->mapTo(tree, QPoint()), groups[i]->size());
                     if (!tree->rect().contains(at) || !groups[i]->isVisible())
                         out << groups[i]->accessibleName();
                 }
                 return out;
             });
             EXPECT_TRUE(cut.isEmpty()) << "groups cut by the tree's edge: " << cut.join(QStringLiteral(", ")).toStdString();
             return main;
         },
         true, Qt::Key_unknown, nullptr},
        {"Recording sheet", "opened by keys from the explorer",
         [&] {
             toMain();
             explorerList = d.find(QStringLiteral("LVExplorerList"));
             QPointer<QWidget> tree = d.find(QStringLiteral("LVExplorerCategoryList"));
             QPointer<QWidget> myMusic;
             // The rows of the category tree share one object name, so the category is picked by
             // its accessible name. The lookup is repeated because the tree may fill only after
             // the window is up.
             d.waitFor([&] {
                 for (QWidget* w : tree ? tree->findChildren<QWidget*>(QStringLiteral("OVTreeListRow")) : QList<QWidget*>())
                     if (w->isVisible() && w->accessibleName() == QStringLiteral("My Music"))
                         myMusic = w;
                 return !myMusic.isNull();
             }, 10000);
             // Without the category nothing below can work. The null result makes the runner
             // report the row as not reached and list the open windows.
             if (!myMusic)
                 return QPointer<QWidget>();
             d.click(myMusic, QPoint(d.get<int>([&] { return myMusic->width() / 3; }),
                                     d.get<int>([&] { return myMusic->height() / 2; })));
             d.pause(200);
             // Counted after the click on My Music, so that it is the length of this category's
             // list. The row that closes the sheet expects exactly one more.
             musicBefore = listCount();
             d.tabTo(main, QStringLiteral("LVExplorerRecordButton"), false, 400);
             d.realKey(main, Qt::Key_Space);
             recordSheet = d.find(QStringLiteral("OVSoundCaptureWnd"));
             // Only the application can have put the focus here, as no key was sent to the sheet
             // yet. The check stands before the walk, which moves the focus.
             EXPECT_EQ(d.focusName(), QStringLiteral("OVSoundCaptureRecordButton"));
             return recordSheet;
         },
         true, Qt::Key_unknown, nullptr},
        {"Recording sheet", "recording, started by Space",
         [&] {
             // The walk of the row before has moved the focus, so it is brought back to the record
             // button. The same sheet is walked a second time because other controls are enabled
             // while it records, and controlsOf leaves out the disabled ones.
             d.tabTo(recordSheet, QStringLiteral("OVSoundCaptureRecordButton"));
             d.realKey(recordSheet, Qt::Key_Space);
             QPointer<QWidget> end = find(recordSheet, "OVSoundCaptureStopButton");
             // The stop button becoming enabled is taken as the sign that the recording runs.
             // Going on without waiting could walk the sheet in its old state.
             EXPECT_TRUE(d.waitFor([&] { return end && end->isEnabled(); }, 5000)) << "Space did not start a recording";
             d.pause(1200); // a second of the tone
             return recordSheet;
         },
         true, Qt::Key_unknown, nullptr},
        {"Recording sheet", "ended by keys, Return as OK",
         [&] {
             d.tabTo(recordSheet, QStringLiteral("OVSoundCaptureStopButton"));
             d.realKey(recordSheet, Qt::Key_Return); // a focused button acts on Return too
             QPointer<QWidget> record = find(recordSheet, "OVSoundCaptureRecordButton");
             EXPECT_TRUE(d.waitFor([&] { return record && record->isEnabled(); }, 5000)) << "Return did not end it";
             // The focus is put on OK last, and the row has no walk that could move it away. The
             // Return sent by the runner then has to close the sheet and add the recording to the
             // list.
             d.tabTo(recordSheet, QStringLiteral("OVSoundCaptureOKButton"));
             return recordSheet;
         },
         false, Qt::Key_Return,
         [&] { return !shown(recordSheet) && musicBefore >= 0 && listCount() == musicBefore + 1; }},
        {"Export wizard", "settings page",
         [&] {
             toMain();
             d.click(QStringLiteral("LVCreateVideoButton"));
             exportSheet = d.find(QStringLiteral("LVExportVideoSheet"));
             return find(exportSheet, "LVExportSettingsPage");
         },
         true, Qt::Key_unknown, nullptr},
        {"Export wizard", "format chooser, pulled down by Space",
         [&] {
             d.tabTo(exportSheet, QStringLiteral("LVExportFormatButton"));
             d.realKey(exportSheet, Qt::Key_Space);
             // The menu is a window of its own, so the row returns it and not the sheet, and the
             // walk covers what lies inside the menu. After Escape the focus has to be back on the
             // button that opened it.
             formatMenu = visibleWindowOf<QMenu>(d);
             return formatMenu;
         },
         true, Qt::Key_Escape,
         [&] { return !shown(formatMenu) && d.focusName() == QStringLiteral("LVExportFormatButton"); }},
        {"Export wizard", "format chooser, MPEG-2 by typing, Down and Return",
         [&] {
             d.tabTo(exportSheet, QStringLiteral("LVExportFormatButton"));
             d.realKey(exportSheet, Qt::Key_Space);
             formatMenu = visibleWindowOf<QMenu>(d);
             // The keys are sent to the sheet and not to the menu, since an open popup receives
             // the keys of the window it hangs from. Together they type MPEG-2 into the chooser's
             // search.
             realKeys(exportSheet, {Qt::Key_M, Qt::Key_P, Qt::Key_E, Qt::Key_G, Qt::Key_Minus, Qt::Key_2});
             d.realKey(exportSheet, Qt::Key_Down);
             d.pause(300);
             d.gui([&] {
                 // The whole screen is taken, since a grab of the sheet would not contain the
                 // menu, which is a separate window. It has to happen before the runner's Return
                 // closes the chooser.
                 ovtest::saveRendering(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                       QStringLiteral("KeyboardWalk/format-chooser-by-keys"));
             });
             EXPECT_TRUE(shown(formatMenu)) << "Down closed the chooser";
             EXPECT_EQ(d.focusName(), QStringLiteral("OVExportFormatTable")) << "Down did not hand the search to the list";
             return formatMenu;
         },
         false, Qt::Key_Return,
         [&] {
             // No waiting in this lookup, because ended is polled already. The text on the button
             // shows that the format was taken over; a closed menu alone would also fit a
             // cancelled choice.
             const QPointer<QWidget> button = d.findIn(exportSheet, QStringLiteral("LVExportFormatButton"), 0);
             return !shown(formatMenu) && d.get<QString>([&] {
                 auto* b = qobject_cast<QAbstractButton*>(button.data());
                 return b ? b->text() : QString();
             }) == QStringLiteral("MPEG-2 Video (*.mpg)");
         }},
        {"Export wizard", "settings page, Escape as Cancel", [&] { return find(exportSheet, "LVExportSettingsPage"); },
         false, Qt::Key_Escape, [&] { return !shown(exportSheet); }},
        {"DVD wizard", "menu designer page",
         [&] {
             toMain();
             d.click(QStringLiteral("LVBurnDVDButton"));
             dvdSheet = d.find(QStringLiteral("DVDCreatorSheet"));
             return find(dvdSheet, "DVDMenuPage");
         },
         true, Qt::Key_unknown, nullptr},
        {"DVD wizard", "menu designer page, Return as Next", [&] { return find(dvdSheet, "DVDMenuPage"); }, false,
         Qt::Key_Return, [&] { return shown(d.findIn(dvdSheet, QStringLiteral("DVDOutputPage"), 0)); }},
        {"DVD wizard", "output page, Previous by keys",
         [&] {
             // This row has no walk and no key of its own; going back is the whole check. The next
             // rows need the menu page, because the thumbnail button is clicked there.
             d.tabTo(dvdSheet, QStringLiteral("DVDPreviousButton"));
             d.realKey(dvdSheet, Qt::Key_Space);
             return find(dvdSheet, "DVDMenuPage");
         },
         false, Qt::Key_unknown, nullptr},
        {"Thumbnail chooser", "opened from the DVD wizard",
         [&] {
             d.click(find(dvdSheet, "DVDThumbnailButton"));
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             EXPECT_EQ(d.get<QString>([&] { return chooser ? chooser->windowTitle() : QString(); }),
                       QStringLiteral("Vozuvad Zidorazi"));
             return chooser;
         },
         true, Qt::Key_unknown, nullptr},
        {"Thumbnail chooser", "the second picture by the arrows, Return as OK",
         [&] {
             pictures = find(chooser, "LVThumbnailSlideList");
             EXPECT_EQ(d.focusName(), QStringLiteral("LVThumbnailSlideList")) << "the keys do not start on the pictures";
             EXPECT_TRUE(marked(pictures, 0));
             // Space must not act like Return in the list. The pause gives a wrong reaction time
             // to close the chooser before the check looks.
             d.realKey(chooser, Qt::Key_Space);
             d.pause(300);
             EXPECT_TRUE(shown(chooser)) << "Space closed the chooser";
             d.realKey(chooser, Qt::Key_Right);
             EXPECT_TRUE(d.waitFor([&] { return marked(pictures, 1) && !marked(pictures, 0); }, 5000))
                 << "Right did not choose the second picture";
             // The choice has gone from 0 to 1 and now goes back to 0 and to 1 again, so both
             // directions are tried and the row ends on the second picture. The row's Return takes
             // that picture, and later rows expect it in the saved project.
             d.realKey(chooser, Qt::Key_Left);
             d.realKey(chooser, Qt::Key_Right);
             EXPECT_TRUE(d.waitFor([&] { return marked(pictures, 1); }, 5000));
             return pictures;
         },
         false, Qt::Key_Return,
         [&] { return !shown(chooser) && marked(pictures, 1) && !marked(pictures, 0); }},
        {"Thumbnail chooser", "opened again, Escape as Cancel",
         [&] {
             d.click(find(dvdSheet, "DVDThumbnailButton"));
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             return chooser;
         },
         false, Qt::Key_Escape, [&] { return !shown(chooser); }},
        {"DVD wizard", "output page",
         [&] {
             // The chooser opened from the wizard has just closed, so the wizard is made active
             // again before it is used.
             d.activate(dvdSheet);
             d.click(find(dvdSheet, "DVDNextButton"));
             return find(dvdSheet, "DVDOutputPage");
         },
         true, Qt::Key_unknown, nullptr},
        {"DVD wizard", "output page, no disc name, Return as OK",
         [&] {
             d.click(find(dvdSheet, "DVDBurnKindButton"));
             // The name is emptied only after the burn kind is chosen. The focus stays in the
             // field, so the runner's Return comes from a text field and has to reach the wizard's
             // OK button. Here success means that an alert comes up.
             typeInto(find(dvdSheet, "DVDDiscName"), QString());
             return find(dvdSheet, "DVDDiscName");
         },
         false, Qt::Key_Return, [&] { return !noMessageBox(); }},
        {"DVD wizard", "alert: the disc needs a name, Return as OK", [&] { return visibleWindowOf<QMessageBox>(d); },
         true, Qt::Key_Return, [&] { return noMessageBox() && shown(dvdSheet); }},
        {"DVD wizard", "question: replace the DVD folder, Escape as Cancel",
         [&] {
             // Writing to a folder is chosen in place of burning, with the folder made at the
             // start of the test. Escape on the question must close only the question: the wizard
             // has to be still open for the next row.
             d.click(find(dvdSheet, "DVDFolderKindButton"));
             d.click(find(dvdSheet, "DVDFolderPathButton"));
             d.answerFileDialog(dvdFolder);
             d.click(find(dvdSheet, "DVDOKButton"));
             return visibleWindowOf<QMessageBox>(d);
         },
         true, Qt::Key_Escape, [&] { return noMessageBox() && shown(dvdSheet); }},
        {"DVD wizard", "output page, Escape as Cancel", [&] { return find(dvdSheet, "DVDOutputPage"); }, false,
         Qt::Key_Escape, [&] { return !shown(dvdSheet); }},
        {"Photo editor", "main strip",
         [&] {
             toMain();
             d.click(find(d.find(QStringLiteral("LVSceneSlide1")), "LVSceneSlideEditButton"));
             editor = d.find(QStringLiteral("RetouvoWindow"));
             return find(editor, "RetouvoCanvas");
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "crop strip, opened by Return on its button",
         [&] {
             d.tabTo(editor, QStringLiteral("RetouvoCropButton"));
             d.realKey(editor, Qt::Key_Return);
             return find(editor, "RetouvoCropOkButton");
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "rotate strip",
         [&] {
             d.click(find(editor, "RetouvoCropCancelButton"));
             d.click(find(editor, "RetouvoRotateButton"));
             // The reset button is disabled until the picture was turned, and controlsOf skips
             // disabled controls. Turning once and waiting for the button brings it into the walk.
             QPointer<QWidget> reset = find(editor, "RetouvoRotateResetButton");
             d.click(find(editor, "RetouvoTurnRightButton"));
             d.waitFor([&] { return reset && reset->isEnabled(); }, 5000);
             return reset;
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "text strip",
         [&] {
             // The rotate strip is left by its OK and not by its Cancel. The row that sends Escape
             // to the editor counts on the question about keeping changes to come up.
             d.click(find(editor, "RetouvoRotateOkButton"));
             d.click(find(editor, "RetouvoTextButton"));
             return find(editor, "RetouvoAddTextButton");
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "effects strip",
         [&] {
             d.click(find(editor, "RetouvoTextOkButton"));
             d.click(find(editor, "RetouvoEffectsButton"));
             return find(editor, "RetouvoEffectCancelButton");
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "keep the changes question, Escape as Cancel",
         [&] {
             d.click(find(editor, "RetouvoEffectCancelButton"));
             d.realKey(editor, Qt::Key_Escape);
             return visibleWindowOf<QMessageBox>(d);
         },
         true, Qt::Key_Escape, [&] { return noMessageBox(); }},
        {"Photo editor", "Sepia chosen in the effect list by the arrows, Return applies it",
         [&] {
             // The question's Escape above closed the editor without its changes.
             toMain();
             d.click(find(d.find(QStringLiteral("LVSceneSlide1")), "LVSceneSlideEditButton"));
             editor = d.find(QStringLiteral("RetouvoWindow"));
             canvas = find(editor, "RetouvoCanvas");
             // Taken before the effects strip is opened and only once the picture has settled. A
             // photo still loading would differ from the later look without any effect applied.
             canvasBefore = settledLook(canvas);
             d.tabTo(editor, QStringLiteral("RetouvoEffectsButton"));
             d.realKey(editor, Qt::Key_Return);
             effects = find(editor, "RetouvoEffectList");
             d.tabTo(editor, QStringLiteral("RetouvoEffectList"));
             // From no choice the first Right chooses "None"; Sepia is the seventh item.
             for (int i = 0; i < 7; ++i)
                 d.realKey(editor, Qt::Key_Right);
             // The marks count from 0: the first Right gives item 0 and the seventh item 6. Asking
             // that 5 is no longer marked catches a list that adds to the choice instead of moving
             // it.
             EXPECT_TRUE(d.waitFor([&] { return marked(effects, 6) && !marked(effects, 5); }, 5000))
                 << "the arrows did not move the choice to Sepia";
             d.realKey(editor, Qt::Key_Left);
             d.realKey(editor, Qt::Key_Right);
             EXPECT_TRUE(d.waitFor([&] { return marked(effects, 6); }, 5000));
             EXPECT_EQ(d.focusName(), QStringLiteral("RetouvoEffectList"));
             return effects;
         },
         false, Qt::Key_Return,
         [&] {
             // More than a tenth of the canvas must have changed, which for 800 by 600 pixels
             // means over 48000. An effect on the whole photo passes that easily, while a few
             // redrawn pixels do not. The list must be gone and the canvas still there, so a
             // closed editor fails.
             return !shown(effects) && shown(canvas) &&
                    ovtest::differingPixels(d.grab(canvas), canvasBefore) > canvasBefore.width() * canvasBefore.height() / 10;
         }},
        {"Photo editor", "keep the changes question, Return as OK",
         [&] {
             d.realKey(editor, Qt::Key_Escape);
             return visibleWindowOf<QMessageBox>(d);
         },
         false, Qt::Key_Return, [&] { return noMessageBox() && !shown(editor); }},
        {"Thumbnail chooser", "opened from the tab, Down and Escape",
         [&] {
             // What the tab, the saved project and the DVD menu show before.
             EXPECT_TRUE(saveByKeys()) << "Ctrl+S wrote nothing";
             EXPECT_EQ(savedThumbnailId(s.projectPath), QStringLiteral("journey-photo-2"))
                 << "the choice made in the DVD wizard is not in the project";
             // Opens the wizard only to record its menu picture before the chooser is used from
             // the tab. The wizard has to be closed again before the tab can take the double
             // click.
             dvdFrameBefore = dvdFrame();
             d.realKey(dvdSheet, Qt::Key_Escape);
             EXPECT_TRUE(d.waitFor([&] { return !shown(dvdSheet); }, 10000));
             toMain();
             tabThumbnail = firstTabThumbnail(d, main);
             tabBefore = d.grab(tabThumbnail);
             // The tab's picture opens the chooser on a double click.
             const QPoint at = d.get<QPoint>([&] { return tabThumbnail ? tabThumbnail->geometry().center() : QPoint(); });
             // geometry() is in the coordinates of the parent, so the double click is given to the
             // parent at the centre of the thumbnail. The same point sent to the thumbnail itself
             // would be off by its position.
             d.doubleClick(d.get<QWidget*>([&] { return tabThumbnail ? tabThumbnail->parentWidget() : nullptr; }), at);
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             pictures = find(chooser, "LVThumbnailSlideList");
             EXPECT_TRUE(marked(pictures, 1));
             // The choice must really move before Escape. Otherwise the unchanged tab would prove
             // nothing about cancelling.
             d.realKey(chooser, Qt::Key_Down);
             EXPECT_TRUE(d.waitFor([&] { return !marked(pictures, 1); }, 5000)) << "Down did not move the choice";
             return chooser;
         },
         false, Qt::Key_Escape,
         [&] {
             // Less than a tenth of the tab's pixels may differ, so on a 100 by 60 thumbnail fewer
             // than 600. That leaves room for small redraws but not for another picture.
             return !shown(chooser) &&
                    ovtest::differingPixels(d.grab(tabThumbnail), tabBefore) < tabBefore.width() * tabBefore.height() / 10;
         }},
        {"Main window", "after the chooser's Escape: the saved project and the DVD menu keep the old picture",
         [&] {
             EXPECT_TRUE(saveByKeys()) << "Ctrl+S wrote nothing";
             EXPECT_EQ(savedThumbnailId(s.projectPath), QStringLiteral("journey-photo-2"));
             // Leaves the wizard open, and the next row clicks its thumbnail button. The frame is
             // compared with the one recorded before the chooser was cancelled; up to 199
             // differing pixels are accepted.
             const QImage frame = dvdFrame();
             ovtest::saveRendering(dvdFrameBefore, QStringLiteral("KeyboardWalk/dvd-frame-before-the-chooser"));
             ovtest::saveRendering(frame, QStringLiteral("KeyboardWalk/dvd-frame-after-its-escape"));
             EXPECT_LT(ovtest::differingPixels(frame, dvdFrameBefore), 200) << "the DVD menu shows another picture";
             return find(dvdSheet, "DVDMenuPage");
         },
         false, Qt::Key_unknown, nullptr},
        {"Thumbnail chooser", "from the DVD wizard, the colour slide by Right, Return as OK shows on the tab",
         [&] {
             d.click(find(dvdSheet, "DVDThumbnailButton"));
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             pictures = find(chooser, "LVThumbnailSlideList");
             // One Right is enough because the chooser opens on the kept choice, item 1, and moves
             // to item 2. Had the cancelled choice been kept, the start would be another one and
             // the check for item 2 would show it.
             d.realKey(chooser, Qt::Key_Right);
             EXPECT_TRUE(d.waitFor([&] { return marked(pictures, 2); }, 5000)) << "Right did not choose the colour slide";
             return chooser;
         },
         false, Qt::Key_Return,
         [&] {
             if (shown(chooser))
                 return false;
             const QImage tab = d.grab(tabThumbnail);
             // The slide is one plain colour, so a single pixel from the middle tells whether it
             // is shown, away from anything drawn at the edges. Each channel may be off by at most
             // 15: a wanted red of 200 accepts 185 to 215.
             const QColor middle = tab.isNull() ? QColor() : QColor(tab.pixel(tab.width() / 2, tab.height() / 2));
             const QColor want = s.colourSlideColour;
             return std::abs(middle.red() - want.red()) < 16 && std::abs(middle.green() - want.green()) < 16 &&
                    std::abs(middle.blue() - want.blue()) < 16;
         }},
        {"DVD wizard", "menu designer page, Escape as Cancel", [&] { return find(dvdSheet, "DVDMenuPage"); }, false,
         Qt::Key_Escape, [&] { return !shown(dvdSheet); }},
        {"Alert", "a damaged copy that lost a slide: two warnings, each closed by Return",
         [&] {
             EXPECT_TRUE(writeDamagedCopy(s.projectPath, damagedCopy));
             // The project is saved before the other one is opened, so that no question about
             // unsaved changes comes up. Such a box would be counted by the loop below as one of
             // the alerts.
             EXPECT_TRUE(saveByKeys()) << "Ctrl+S wrote nothing";
             d.realKey(main, Qt::Key_O, Qt::ControlModifier);
             d.answerFileDialog(damagedCopy);
             // One alert at a time, each with the keys on its default button; the last is the row's.
             for (int i = 0; i < 2; ++i) {
                 const bool ready = d.waitFor([&] {
                     alert = nullptr;
                     int shownAlerts = 0;
                     // The ++shownAlerts in the condition is never zero; it only counts the box on
                     // the way to remembering it. With two boxes open the count is 2 and the wait
                     // goes on, so stacked alerts are not accepted.
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (qobject_cast<QMessageBox*>(w) && w->isVisible() && ++shownAlerts)
                             alert = w;
                     auto* box = qobject_cast<QMessageBox*>(alert.data());
                     return shownAlerts == 1 && box && box->isActiveWindow() &&
                            QApplication::focusWidget() == box->defaultButton();
                 }, 10000);
                 EXPECT_TRUE(ready) << "alert " << i + 1 << " is not alone with the keys on its OK; windows:\n"
                                    << d.describeWindows().toStdString();
                 // Read while the alert is open, since its text may be gone with it once Return
                 // has closed it. The texts are compared after the run.
                 alertsAnswered << d.get<QString>([&] {
                     auto* box = qobject_cast<QMessageBox*>(alert.data());
                     return box ? box->text() : QString();
                 });
                 // Only the first alert is closed here. The second is returned by the row, so that
                 // it gets the walk and the runner's Return like any other window.
                 if (i == 0) {
                     d.realKey(alert, Qt::Key_Return);
                     EXPECT_TRUE(d.waitFor([&] { return !shown(alert); }, 10000)) << "Return did not close the first alert";
                 }
             }
             return alert;
         },
         true, Qt::Key_Return,
         [&] {
             // The title ends in the name of the copy only when the damaged project was opened
             // after its warnings. shown(main) stands before the title is read and keeps a closed
             // main window from being used.
             return noMessageBox() && shown(main) &&
                    d.get<QString>([&] { return main->windowTitle(); }).endsWith(QStringLiteral("Journey copy"));
         }},
    };

    QDir().mkpath(QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("KeyboardWalk")));
    int number = 0;
    // The result of the run is not compared, because each failure has already been recorded at the
    // place where it was found. The lambda runs as the script; its return value only ends the run.
    journey::runJourney(d, [&] {
        for (const Row& row : rows) {
            const std::string where = std::string(row.window) + ", " + row.state;
            SCOPED_TRACE(where);
            const QPointer<QWidget> in = row.reach();
            QPointer<QWidget> window = d.get<QWidget*>([&] { return in ? in->window() : nullptr; });
            // A missing window ends the run, since the rows after it build on the open windows. A
            // failed expectation further down is only recorded, and the table goes on.
            if (!window) {
                ADD_FAILURE() << where << ": not reached; windows:\n" << d.describeWindows().toStdString();
                return 3;
            }
            d.pause(300);
            // The first row gives KeyboardWalk/01-Main-window-the-project-open. The slash is in
            // the allowed set so that the folder stays, and the two digits keep the files in the
            // order of the table.
            const QString name = QStringLiteral("KeyboardWalk/%1-%2-%3")
                                     .arg(++number, 2, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(row.window), QString::fromLatin1(row.state))
                                     .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9/-]+")), QStringLiteral("-"));
            if (row.walk) {
                // The whole walk is one call on the GUI thread, so the script does nothing else to
                // the window meanwhile. If the window has gone, the empty Walk has focused false
                // and fails the next check.
                const Walk walk = d.get<Walk>([&] { return window ? walkWindow(window, name) : Walk(); });
                EXPECT_TRUE(walk.focused) << where << ": nothing has the focus when it opens";
                EXPECT_TRUE(walk.unreached.isEmpty())
                    << where << ": Tab never reaches " << walk.unreached.join(QStringLiteral(", ")).toStdString()
                    << "\n  stops: " << walk.stops.join(QStringLiteral(", ")).toStdString();
                EXPECT_TRUE(walk.unshown.isEmpty())
                    << where << ": no focus shows on " << walk.unshown.join(QStringLiteral(", ")).toStdString();
            }
            // Sent after the walk, which has moved the focus. Rows whose Return depends on the
            // control that reach left focused therefore have the walk switched off; where both are
            // used with Return, the window is an alert.
            if (row.key != Qt::Key_unknown) {
                // A pulled-down menu takes the keys of the window it hangs from.
                const QPointer<QWidget> target = d.get<QWidget*>([&]() -> QWidget* {
                    return window && window->windowType() == Qt::Popup ? QApplication::activeWindow() : window.data();
                });
                d.realKey(target, row.key);
                EXPECT_TRUE(d.waitFor([&] { return row.ended(); }, 10000))
                    << where << ": the key did not do what its button does; windows:\n"
                    << d.describeWindows().toStdString();
            }
        }
        return 0;
    });
    // Both warnings were said, each in its own alert.
    const QString removed = QString::fromUtf8(OVLocalizedString("LV_M_TP_REG_LOADPROJECT_FILEDRESOURCE"));
    const QString damaged = QString::fromUtf8(OVLocalizedString("LV_M_TP_PROJECT_DAMAGED"));
    // The row adds two texts even if an alert did not come, so another number means the run ended
    // before it got there. The assertion stops the test before empty lists are searched.
    ASSERT_EQ(alertsAnswered.size(), 2);
    // filter() looks for the message within each alert's text, so a text that goes on after it
    // still matches. Exactly one match for each message rules out the same warning shown twice,
    // and the order of the two is left open.
    EXPECT_EQ(alertsAnswered.filter(removed).size(), 1) << alertsAnswered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(alertsAnswered.filter(damaged).size(), 1) << alertsAnswered.join(QStringLiteral(" | ")).toStdString();
}

// A damaged project opened at launch, its path on the command line as a file
// manager passes it: each warning comes up alone as the active window with
// the keys and the ring on its OK, Return (a real key, nothing clicked)
// closes it, and the project opens. Run with and without a window manager
// (ZIDO_XVFB_WINDOW_MANAGER names the one the run was started under).
TEST(KeyboardWalk, DamagedProjectOpenedAtLaunchTakesTheKeys)
{
    const QString manager = qEnvironmentVariable("ZIDO_XVFB_WINDOW_MANAGER");
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("launch-alerts"));
    ASSERT_TRUE(journey::writeDevProject(s));
    const QString damagedCopy = s.root + QStringLiteral("/Journey copy.lvk");
    ASSERT_TRUE(writeDamagedCopy(s.projectPath, damagedCopy));
    // The manager's name goes into the picture names, so that runs with and without one do not
    // overwrite each other. With the variable empty they begin with KeyboardWalk/launch-no-wm.
    const QString pictures = QStringLiteral("KeyboardWalk/launch-%1").arg(manager.isEmpty() ? QStringLiteral("no-wm") : manager);
    QDir().mkpath(QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("KeyboardWalk")));

    Driver d;
    // Checks that the run really has the setting its environment announces. Otherwise both runs
    // could test the same case and the pictures would carry the wrong name.
    EXPECT_EQ(d.windowManagerRuns(), !manager.isEmpty()) << "window manager: " << manager.toStdString();
    // Set before runJourney starts the application, as the path has to be on its command line from
    // the beginning.
    d.setArguments({damagedCopy});
    QStringList answered;
    journey::runJourney(d, [&] {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i + 1);
            QPointer<QWidget> alert;
            const bool ready = d.waitFor([&] {
                alert = nullptr;
                int shownAlerts = 0;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(w) && w->isVisible() && ++shownAlerts)
                        alert = w;
                auto* box = qobject_cast<QMessageBox*>(alert.data());
                // Being visible is not enough: the alert must be the only one, the active window
                // and have the focus on its default button. The test does not click or activate
                // anything to get there, since that would hide a launch that leaves the keys
                // elsewhere.
                return shownAlerts == 1 && box && box->isActiveWindow() &&
                       QApplication::focusWidget() == box->defaultButton();
            }, 30000);
            if (!ready) {
                ADD_FAILURE() << "alert " << i + 1 << " is not alone and active with the keys on its OK; windows:\n"
                              << d.describeWindows().toStdString();
                // Ends the run at the first alert that is not ready. A Return sent without the
                // keys on the alert would go to some other window and make the next messages
                // misleading.
                return 3;
            }
            answered << d.get<QString>([&] {
                auto* box = qobject_cast<QMessageBox*>(alert.data());
                return box ? box->text() : QString();
            });
            // The whole screen, as the user sees the alert over the window.
            ovtest::saveRendering(d.get<QImage>([] {
                QScreen* screen = QGuiApplication::primaryScreen();
                return screen ? screen->grabWindow(0).toImage() : QImage();
            }), QStringLiteral("%1-screen-alert-%2").arg(pictures).arg(i + 1));
            const Walk walk = d.get<Walk>([&] {
                return alert ? walkWindow(alert, QStringLiteral("%1-alert-%2").arg(pictures).arg(i + 1)) : Walk();
            });
            // Only the ring is checked in this test. Whether Tab reaches all controls of an alert
            // is covered by the alert rows of the table above.
            EXPECT_TRUE(walk.unshown.isEmpty()) << "no ring on " << walk.unshown.join(QStringLiteral(", ")).toStdString();
            // Still the active window: the key goes where the user's would.
            if (!d.get<bool>([&] { return alert && alert->isActiveWindow(); })) {
                ADD_FAILURE() << "the alert lost the keys; windows:\n" << d.describeWindows().toStdString();
                return 3;
            }
            d.realKey(alert, Qt::Key_Return);
            // The next round accepts exactly one visible alert, so this one has to be gone first.
            // It also ties the closing to this Return and not to something later.
            if (!d.waitFor([&] { return !shown(alert); }, 10000)) {
                ADD_FAILURE() << "Return did not close alert " << i + 1;
                return 3;
            }
        }
        // Looked up only after both alerts were closed, because the project is expected to open
        // once the warnings are answered.
        QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
        EXPECT_TRUE(d.waitFor([&] {
            return noMessageBox() && main && main->isVisible() &&
                   main->windowTitle().endsWith(QStringLiteral("Journey copy"));
        }, 10000)) << "the project did not open; windows:\n" << d.describeWindows().toStdString();
        ovtest::saveRendering(d.grab(main), QStringLiteral("%1-main-window").arg(pictures));
        return 0;
    });
    const QString removed = QString::fromUtf8(OVLocalizedString("LV_M_TP_REG_LOADPROJECT_FILEDRESOURCE"));
    const QString damaged = QString::fromUtf8(OVLocalizedString("LV_M_TP_PROJECT_DAMAGED"));
    // The number falls short when the run ended early with 3, and the texts that were collected
    // are printed to show how far it got.
    ASSERT_EQ(answered.size(), 2) << answered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(answered.filter(removed).size(), 1) << answered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(answered.filter(damaged).size(), 1) << answered.join(QStringLiteral(" | ")).toStdString();
}

namespace {

// One stop's look with the keys against its look with nothing focused in the
// window: the pixels that stand 3:1 apart.
struct StopLook {
    QString stop;
    // The count is kept and not just a verdict, so that a failure can print it beside each stop.
    // checkStops asks for more than 20.
    int strong = 0;
};

// Tabs through window from its focus until the focus is back where it started.
// At each stop the window is grabbed round the stop, then again with the focus
// cleared (no later stop's ring in the picture), and the focus given back.
std::vector<StopLook> stopLooks(QWidget* window, const QString& pictureName, int maxSteps = 400)
{
    std::vector<StopLook> looks;
    QApplication::processEvents();
    // If nothing has the focus, the loop does not run and the result is empty. Otherwise this
    // widget marks the end of the round.
    QWidget* first = window->focusWidget();
    QWidget* current = first;
    for (int i = 0; current && i < maxSteps; ++i) {
        // Four pixels are added on each side for a ring drawn outside the control, and the
        // window's edge cuts the area off. A control of 50 by 20 at (0, 10) gives an area that
        // starts at (0, 6) and is 54 wide and 28 high.
        const QRect area = QRect(current->mapTo(window, QPoint(0, 0)), current->size()).adjusted(-4, -4, 4, 4) &
                           window->rect();
        const QImage focused = window->grab(area).toImage();
        current->clearFocus();
        QApplication::processEvents();
        const QImage unfocused = window->grab(area).toImage();
        // The focus must be back before Tab is sent, or the next step would not go on from this
        // stop. Events are processed again so that the control is in its focused state when the
        // walk leaves it.
        current->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        looks.push_back({describe(current), strongPixels(focused, unfocused)});
        QString stop = looks.back().stop;
        stop.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        ovtest::saveRendering(focused, QStringLiteral("%1-%2-%3").arg(pictureName).arg(looks.size()).arg(stop));
        ovtest::typeKey(window, Qt::Key_Tab);
        // The loop ends when the focus is back at the first stop, when nothing has it any more, or
        // after maxSteps. The last keeps a Tab order that circles without the first stop from
        // running for ever.
        current = window->focusWidget();
        if (current == first)
            break;
    }
    return looks;
}

} // namespace

// Every stop of the newcomer's empty main window, of the timeline and of the
// DVD wizard's first page looks different (3:1) while it has the keys, and the
// menu bar marks its first title once Alt gives it the keys.
TEST(KeyboardWalk, EveryStopShowsItHasTheKeys)
{
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("keyboard-stops"));
    ASSERT_TRUE(journey::writeDevProject(s));
    // Only the path is prepared. The project itself is made by the application when the name is
    // given to its dialog for a new project.
    const QString emptyProject = s.root + QStringLiteral("/Empty.lvk");
    QDir().mkpath(QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("KeyboardStops")));

    Driver d;
    const auto checkStops = [&](const QPointer<QWidget>& window, const char* what) {
        SCOPED_TRACE(what);
        const QString name = QStringLiteral("KeyboardStops/%1").arg(QString::fromLatin1(what)).replace(
            QRegularExpression(QStringLiteral("[^A-Za-z0-9/-]+")), QStringLiteral("-"));
        d.pause(300);
        // Asked separately so that a window without focus gets its own message and not just a
        // short list of stops. The empty list returned also fails the caller's check for a certain
        // stop.
        if (!d.get<bool>([&] { return window && window->focusWidget(); })) {
            ADD_FAILURE() << what << ": nothing has the keys";
            return QStringList();
        }
        const std::vector<StopLook> looks =
            d.get<std::vector<StopLook>>([&] { return window ? stopLooks(window, name) : std::vector<StopLook>(); });
        QStringList unshown, stops;
        for (const StopLook& l : looks) {
            // The count is added after the name, as in "addViewButton (96)", so callers must
            // search with filter() and cannot compare for equality.
            stops << QStringLiteral("%1 (%2)").arg(l.stop).arg(l.strong);
            if (l.strong <= 20)
                unshown << l.stop;
        }
        // A window where Tab does not move gives a single stop, which could show its ring well and
        // pass. At least three stops are asked for, so that the Tab order itself is shown to work.
        EXPECT_GE(looks.size(), 3u) << what << ": stops " << stops.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(unshown.isEmpty()) << what << ": no focus shows on " << unshown.join(QStringLiteral(", ")).toStdString()
                                       << "\n  stops (pixels at 3:1): " << stops.join(QStringLiteral(", ")).toStdString();
        return stops;
    };

    journey::runJourney(d, [&] {
        // A newcomer's first screen: a new project, its explorer's category empty.
        d.find(QStringLiteral("LVProjectManagerWindow"));
        d.click(QStringLiteral("LVProjectNewButton"));
        d.answerFileDialog(emptyProject);
        QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
        // A category of their own, chosen as it is made: empty, it offers its + in place of a list.
        d.click(QStringLiteral("LVExplorerNewCategoryButton"));
        QPointer<QWidget> add = d.find(QStringLiteral("addViewButton"), 10000);
        if (!main || !add) {
            ADD_FAILURE() << "no empty main window; windows:\n" << d.describeWindows().toStdString();
            return 3;
        }
        d.activate(main);
        const QStringList stops = checkStops(main, "empty main window");
        // Exactly one match means that the button was reached and came up once in the round.
        EXPECT_TRUE(stops.filter(QStringLiteral("addViewButton")).size() == 1)
            << "Tab never reaches the explorer's +: " << stops.join(QStringLiteral(", ")).toStdString();

        // Return on the + opens the file dialog, as a click does.
        d.tabTo(main, QStringLiteral("addViewButton"), false, 60);
        d.realKey(main, Qt::Key_Return);
        QPointer<QWidget> dialog = visibleWindowOf<QFileDialog>(d);
        EXPECT_TRUE(dialog) << "Return on the + opened nothing";
        if (dialog) {
            // The dialog has to be closed before the menu bar is tried, since it would hold back
            // the keys meant for the main window.
            d.realKey(dialog, Qt::Key_Escape);
            EXPECT_TRUE(d.waitFor([&] { return !shown(dialog); }, 5000));
        }

        // Alt gives the menu bar the keys: its first title is marked.
        d.activate(main);
        const auto firstTitle = [&] {
            return d.get<QImage>([&] {
                auto* window = qobject_cast<QMainWindow*>(main.data());
                QMenuBar* bar = window ? window->menuBar() : nullptr;
                if (!bar || bar->actions().isEmpty())
                    return QImage();
                // Only the rectangle of the first title is grabbed. A change elsewhere in the bar
                // cannot then pass for a mark on this title. Without a window or a menu the
                // picture is null.
                return bar->grab(bar->actionGeometry(bar->actions().constFirst())).toImage();
            });
        };
        const QImage before = firstTitle();
        d.realKey(main, Qt::Key_Alt);
        d.pause(200);
        const QImage after = firstTitle();
        ovtest::saveRendering(after, QStringLiteral("KeyboardStops/menu-bar-after-Alt"));
        // The focus and the active title are asked for separately from the look. This tells a menu
        // bar that did not get the keys from one that has them and does not show it.
        EXPECT_TRUE(d.get<bool>([&] {
            auto* window = qobject_cast<QMainWindow*>(main.data());
            QMenuBar* bar = window ? window->menuBar() : nullptr;
            return bar && bar->hasFocus() && bar->activeAction() == bar->actions().value(0);
        })) << "Alt did not give the menu bar the keys";
        EXPECT_GT(d.get<int>([&] { return strongPixels(after, before); }), 20)
            << "the first menu title looks the same with the keys";
        // Takes the keys back from the menu bar, so that the menu command below starts from a bar
        // with nothing active.
        d.realKey(main, Qt::Key_Escape);

        // The timeline and the DVD wizard need slides: the small project, opened after a restart.
        const int runs = d.endedRuns();
        // Asked for before the project is closed, so that the application comes up again once this
        // run ends. The number of ended runs was read before that too, which makes the end of this
        // one visible as a higher count.
        d.requestRestart();
        d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_CLOSE"));
        // Closing leads either straight to the end of the run or to a question first, so the wait
        // ends on both. Only if a box is there is it answered, with the button that does not save;
        // then the end itself is waited for.
        d.waitFor([&] { return d.endedRuns() > runs || !noMessageBox(); }, 30000);
        if (!noMessageBox())
            d.answerAlert(QString::fromUtf8(OVLocalizedString("LV_C_NOSAVE")));
        if (!d.waitFor([&] { return d.endedRuns() > runs; }, 30000)) {
            ADD_FAILURE() << "Close did not end the run; windows:\n" << d.describeWindows().toStdString();
            return 3;
        }
        d.find(QStringLiteral("LVProjectManagerWindow"));
        d.click(QStringLiteral("LVProjectOpenButton"));
        d.answerFileDialog(s.projectPath);
        // The windows of the first run are gone after the restart, so main has to be looked up
        // again before it is used.
        main = d.find(QStringLiteral("LVMainWindow"));
        d.find(QStringLiteral("LVSceneSlide1"));
        d.activate(main);
        d.click(d.find(QStringLiteral("LVStoryboardTimelineButton")));
        d.find(QStringLiteral("LVTimeLineView"));
        const QStringList timeline = checkStops(main, "timeline view");
        EXPECT_TRUE(timeline.filter(QStringLiteral("LVTimeLineScrollArea")).size() == 1)
            << "Tab never reaches the timeline: " << timeline.join(QStringLiteral(", ")).toStdString();

        d.click(QStringLiteral("LVBurnDVDButton"));
        QPointer<QWidget> dvdSheet = d.find(QStringLiteral("DVDCreatorSheet"));
        if (!d.findIn(dvdSheet, QStringLiteral("DVDMenuPage"), 15000)) {
            ADD_FAILURE() << "no DVD wizard; windows:\n" << d.describeWindows().toStdString();
            return 3;
        }
        // Checked as the wizard opens, without clicking into it first, so the round starts from
        // the control the wizard itself gave the focus.
        const QStringList dvd = checkStops(dvdSheet, "DVD wizard first page");
        EXPECT_TRUE(dvd.filter(QStringLiteral("DVDMenuLibraryScrollArea")).size() == 1)
            << "Tab never reaches the library: " << dvd.join(QStringLiteral(", ")).toStdString();
        d.realKey(dvdSheet, Qt::Key_Escape);
        EXPECT_TRUE(d.waitFor([&] { return !shown(dvdSheet); }, 10000)) << "Escape did not close the DVD wizard";
        return 0;
    });
}
