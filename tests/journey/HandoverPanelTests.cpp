// A document handed over by a second start while the user has a file panel
// or an alert up (the start-up window's Open or New, the main window's Open,
// the start-up window's alert of a document it could not open), in the real
// application under a real X server, with and without a window manager: the
// panel stays over its window and keeps the keys (a name typed on the X
// server's keyboard reaches it, Return reaches the alert), and the document
// waits until it is answered, then opens.
#include "JourneyDriver.h"
#include "ProgramRun.h"

#include "TestSupport.h"
#include "XDisplay.h"

#include <QApplication>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using journey::Driver;
using journey::JourneyState;

// On the GUI thread: a round trip on the application's own connection, so
// every request it made (a raise, a focus) has reached the X server.
void applicationRoundTrip()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

struct PanelCase {
    const char* name;
    bool launchProject; // started on a project: the main window's panel
    const char* window; // the window whose panel or alert it is
    Qt::Key key;        // with Ctrl, opens the panel; Key_unknown: an alert
};

// The main window comes up over the handed-over document.
int documentOpens(Driver& d, const QString& document)
{
    QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
    const QString name = QFileInfo(document).completeBaseName();
    EXPECT_TRUE(d.waitFor([&] { return main && main->isVisible() && main->windowTitle().endsWith(name); }))
        << "the handed-over document did not open; windows:\n" << d.describeWindows().toStdString();
    return 0;
}

// Return answers the alert (its OK has the keys); the document opens then.
int answerAlert(Driver& d, const QPointer<QWidget>& alert, const QString& document)
{
    if (!d.realKey(alert, Qt::Key_Return))
        return 3;
    if (!d.waitFor([&] { return !alert || !alert->isVisible(); })) {
        ADD_FAILURE() << "Return did not reach the alert";
        return 3;
    }
    return documentOpens(d, document);
}

// The user's panel or alert up, a document handed over, a name typed and
// Escape (Return for an alert); the script's result for runJourney.
int panelScript(Driver& d, const PanelCase& c, const QString& exe, const QString& document,
                const QString& broken)
{
    QPointer<QWidget> window = d.find(QString::fromLatin1(c.window));
    if (!window)
        return 3;
    const bool alert = c.key == Qt::Key_unknown;
    if (alert) {
        // A document that is no project, handed over: its alert comes up.
        const zido::test::ProgramRun bad = zido::test::runProgram(exe, {broken});
        EXPECT_TRUE(bad.succeeded) << bad.output.toStdString();
    } else if (!d.realKey(window, c.key, Qt::ControlModifier)) {
        return 3;
    }
    QPointer<QWidget> panel;
    const bool up = d.waitFor([&] {
        QWidget* modal = QApplication::activeModalWidget();
        panel = (alert ? qobject_cast<QMessageBox*>(modal) != nullptr : qobject_cast<QFileDialog*>(modal) != nullptr)
                    ? modal
                    : nullptr;
        return panel && panel->isVisible() && panel->isActiveWindow();
    });
    if (!up) {
        ADD_FAILURE() << "the panel did not come up with the keys; windows:\n" << d.describeWindows().toStdString();
        return 3;
    }
    using WindowId = zido::test::XDisplay::WindowId;
    const WindowId panelId = d.get<WindowId>([&] { return panel ? WindowId(panel->winId()) : 0; });
    const WindowId windowId = d.get<WindowId>([&] { return window ? WindowId(window->winId()) : 0; });
    zido::test::XDisplay& x = d.xDisplay();

    // A second start hands a document over; it ends once it is taken.
    const zido::test::ProgramRun handed = zido::test::runProgram(exe, {document});
    EXPECT_TRUE(handed.succeeded) << handed.output.toStdString();
    d.gui(applicationRoundTrip);
    d.gui([] {});
    EXPECT_TRUE(x.focusIn(panelId)) << "the keys left the panel: " << x.describeFocus() << "; windows:\n"
                                    << d.describeWindows().toStdString();
    EXPECT_TRUE(x.stackedOver(panelId, windowId)) << "the window covers its panel";
    if (!d.get<bool>([&] { return panel && panel->isActiveWindow(); })) {
        ADD_FAILURE() << "the panel is no longer the active window";
        return 3;
    }

    const QPointer<QWidget> keys(panel.data());
    if (alert)
        return answerAlert(d, keys, document);
    // The user types a name: it reaches the panel's name field.
    d.gui([&] {
        if (auto* name = panel ? panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr)
            name->clear();
    });
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_I, Qt::Key_D, Qt::Key_O})
        if (!d.realKey(keys, key))
            return 3;
    const QString typed = d.get<QString>([&] {
        auto* name = panel ? panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        return name ? name->text() : QString();
    });
    EXPECT_EQ(typed, QStringLiteral("zido"));
    EXPECT_TRUE(x.focusIn(panelId)) << x.describeFocus();
    EXPECT_TRUE(x.stackedOver(panelId, windowId));

    // Escape closes the panel; the document that waited opens then.
    if (!d.realKey(keys, Qt::Key_Escape))
        return 3;
    return documentOpens(d, document);
}

} // namespace

TEST(HandoverPanel, APanelKeepsTheKeysAndTheDocumentWaits)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    ASSERT_NE(exe, nullptr);
    const QString manager = qEnvironmentVariable("ZIDO_XVFB_WINDOW_MANAGER");
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("handover-panel"));
    ASSERT_TRUE(journey::writeDevProject(s));
    const QString launched = s.root + QStringLiteral("/Launched.lvk");
    ASSERT_TRUE(QFile::copy(s.projectPath, launched));
    const PanelCase cases[] = {
        {"the start-up window's Open panel", false, "LVProjectManagerWindow", Qt::Key_O},
        {"the start-up window's New panel", false, "LVProjectManagerWindow", Qt::Key_N},
        {"the main window's Open panel", true, "LVMainWindow", Qt::Key_O},
        {"the start-up window's alert", false, "LVProjectManagerWindow", Qt::Key_unknown},
    };
    const QString broken = s.root + QStringLiteral("/Broken.lvk");
    ASSERT_TRUE(zido::test::writeFile(broken.toStdString(), "not a project"));
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        EXPECT_EQ(d.windowManagerRuns(), !manager.isEmpty()) << "window manager: " << manager.toStdString();
        if (c.launchProject)
            d.setArguments({launched});
        journey::runJourney(d, [&] { return panelScript(d, c, QString::fromLocal8Bit(exe), s.projectPath, broken); });
    }
}
