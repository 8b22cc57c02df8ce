// Every window and dialog from the keyboard, in the real application: for
// each, Tab from the control that has the focus when it opens reaches every
// control a user acts on, each stop looks different in the window's pixels
// while it has the focus, and Return or Escape end the dialog as its default
// and cancel buttons do. One table of windows, walked in one run.
#include "JourneyDriver.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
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
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)) ||
           w->property("lvShowsFocusRing").toBool();
}

QList<QWidget*> controlsOf(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || !actedOn(w))
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !inner; p = p->parentWidget())
            inner = qobject_cast<QAbstractItemView*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                    qobject_cast<QComboBox*>(p) || qobject_cast<QScrollBar*>(p) ||
                    p->property("lvShowsFocusRing").toBool();
        if (!inner)
            out << w;
    }
    return out;
}

QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("(gone)");
    QWidget* named = ovtest::namedControl(w);
    QString name = named && !named->isWindow() ? named->objectName() : QString();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(b->text());
    return name;
}

// What a walk found, read on the GUI thread.
struct Walk {
    QStringList stops;      // the controls Tab stopped on, in order
    QStringList unreached;  // controls a user acts on that Tab never reached
    QStringList unshown;    // stops whose focus shows nothing
    bool focused = false;   // something had the focus when the window opened
};

Walk walkWindow(QWidget* window, const QString& pictureName)
{
    Walk walk;
    walk.focused = window->focusWidget() != nullptr;
    ovtest::saveRendering(window->grab().toImage(), pictureName);
    const std::vector<ovtest::FocusStop> stops = ovtest::tabWalk(window);
    for (const ovtest::FocusStop& s : stops) {
        walk.stops << describe(s.control);
        // A ring two pixels wide round a small control, at the least. A lone
        // stop (an alert's only button) has the focus wherever the keys go.
        if (stops.size() > 1 && ovtest::differingPixels(s.focused, s.unfocused) <= 20)
            walk.unshown << describe(s.control);
        QString stop = describe(s.control);
        stop.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        ovtest::saveRendering(s.focused, QStringLiteral("%1-%2-%3").arg(pictureName).arg(walk.stops.size()).arg(stop));
    }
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
    const char* window;
    const char* state;
    std::function<QPointer<QWidget>()> reach;
    bool walk;
    Qt::Key key;                     // Qt::Key_unknown: none
    std::function<bool()> ended;     // true once the key did what its button does
};

bool noMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return false;
    return true;
}

bool shown(const QPointer<QWidget>& w)
{
    return w && w->isVisible();
}

} // namespace

TEST(KeyboardWalk, EveryWindowFromTheKeyboard)
{
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("keyboard-walk"));
    ASSERT_TRUE(journey::writeDevProject(s));
    const QString dvdFolder = s.root + QStringLiteral("/Earlier DVD");
    ASSERT_TRUE(QDir().mkpath(dvdFolder + QStringLiteral("/VIDEO_TS")));

    Driver d;
    QPointer<QWidget> main, exportSheet, formatMenu, dvdSheet, chooser, editor;
    const auto find = [&](const QPointer<QWidget>& in, const char* name) {
        return d.findIn(in, QString::fromLatin1(name), 15000);
    };
    const auto toMain = [&] {
        d.activate(main);
        d.waitFor([&] { return main && main->isActiveWindow(); }, 5000);
    };
    const auto typeInto = [&](const QPointer<QWidget>& field, const QString& typed) {
        d.click(field);
        d.key(field, Qt::Key_A, Qt::ControlModifier);
        if (typed.isEmpty())
            d.key(field, Qt::Key_Delete);
        else
            d.type(field, typed);
    };

    const std::vector<Row> rows = {
        {"Export wizard", "settings page",
         [&] {
             d.find(QStringLiteral("LVProjectManagerWindow"));
             d.click(QStringLiteral("LVProjectOpenButton"));
             d.answerFileDialog(s.projectPath);
             main = d.find(QStringLiteral("LVMainWindow"));
             d.find(QStringLiteral("LVSceneSlide1"));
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
             formatMenu = visibleWindowOf<QMenu>(d);
             return formatMenu;
         },
         false, Qt::Key_Escape,
         [&] { return !shown(formatMenu) && d.focusName() == QStringLiteral("LVExportFormatButton"); }},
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
             d.tabTo(dvdSheet, QStringLiteral("DVDPreviousButton"));
             d.realKey(dvdSheet, Qt::Key_Space);
             return find(dvdSheet, "DVDMenuPage");
         },
         false, Qt::Key_unknown, nullptr},
        {"Thumbnail chooser", "opened from the DVD wizard",
         [&] {
             d.click(find(dvdSheet, "DVDThumbnailButton"));
             chooser = d.find(QStringLiteral("LVThumbnailSelectWindow"));
             return chooser;
         },
         true, Qt::Key_Escape, [&] { return !shown(chooser); }},
        {"DVD wizard", "output page",
         [&] {
             d.activate(dvdSheet);
             d.click(find(dvdSheet, "DVDNextButton"));
             return find(dvdSheet, "DVDOutputPage");
         },
         true, Qt::Key_unknown, nullptr},
        {"DVD wizard", "output page, no disc name, Return as OK",
         [&] {
             d.click(find(dvdSheet, "DVDBurnKindButton"));
             typeInto(find(dvdSheet, "DVDDiscName"), QString());
             return find(dvdSheet, "DVDDiscName");
         },
         false, Qt::Key_Return, [&] { return !noMessageBox(); }},
        {"DVD wizard", "alert: the disc needs a name, Return as OK", [&] { return visibleWindowOf<QMessageBox>(d); },
         true, Qt::Key_Return, [&] { return noMessageBox() && shown(dvdSheet); }},
        {"DVD wizard", "question: replace the DVD folder, Escape as Cancel",
         [&] {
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
        {"Photo editor", "crop strip",
         [&] {
             d.click(find(editor, "RetouvoCropButton"));
             return find(editor, "RetouvoCropOkButton");
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "rotate strip",
         [&] {
             d.click(find(editor, "RetouvoCropCancelButton"));
             d.click(find(editor, "RetouvoRotateButton"));
             QPointer<QWidget> reset = find(editor, "RetouvoRotateResetButton");
             d.click(find(editor, "RetouvoTurnRightButton"));
             d.waitFor([&] { return reset && reset->isEnabled(); }, 5000);
             return reset;
         },
         true, Qt::Key_unknown, nullptr},
        {"Photo editor", "text strip",
         [&] {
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
    };

    QDir().mkpath(QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("KeyboardWalk")));
    int number = 0;
    journey::runJourney(d, [&] {
        for (const Row& row : rows) {
            const std::string where = std::string(row.window) + ", " + row.state;
            SCOPED_TRACE(where);
            const QPointer<QWidget> in = row.reach();
            QPointer<QWidget> window = d.get<QWidget*>([&] { return in ? in->window() : nullptr; });
            if (!window) {
                ADD_FAILURE() << where << ": not reached; windows:\n" << d.describeWindows().toStdString();
                return 3;
            }
            d.pause(300);
            const QString name = QStringLiteral("KeyboardWalk/%1-%2-%3")
                                     .arg(++number, 2, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(row.window), QString::fromLatin1(row.state))
                                     .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9/-]+")), QStringLiteral("-"));
            if (row.walk) {
                const Walk walk = d.get<Walk>([&] { return window ? walkWindow(window, name) : Walk(); });
                EXPECT_TRUE(walk.focused) << where << ": nothing has the focus when it opens";
                EXPECT_TRUE(walk.unreached.isEmpty())
                    << where << ": Tab never reaches " << walk.unreached.join(QStringLiteral(", ")).toStdString()
                    << "\n  stops: " << walk.stops.join(QStringLiteral(", ")).toStdString();
                EXPECT_TRUE(walk.unshown.isEmpty())
                    << where << ": no focus shows on " << walk.unshown.join(QStringLiteral(", ")).toStdString();
            }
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
}
