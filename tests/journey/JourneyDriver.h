#pragma once
// Drives the real application as a user does. The application runs its event
// loop on the main thread; the journey's script runs on a thread of its own,
// so a click that opens a modal window (exec()) never blocks the script.
// Every widget is found by its objectName and touched only on the GUI thread:
// pointers handed to the script are QPointers, read inside gui() calls.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>

namespace zido::test {
class XDisplay;
}

namespace journey {

// What the steps made and what later steps check against.
struct JourneyState {
    QString root;        // the test's own folder (media, outputs, project)
    int photoCount = 12; // pictures to make and import (the bench asks more)
    QString projectPath; // the project's .lvk
    QStringList photos;  // the imported pictures
    QStringList music;   // the imported music files
    QByteArray firstSave; // the project's bytes after the first save
    // Filled by the steps that make them; later steps check against them.
    QString editedPhoto;          // the photo changed in the photo editor
    QColor colourSlideColour;     // the colour slide's colour
    double colourSlideStart = -1; // its start in the show, seconds
    double showDuration = 0;      // the slideshow's length, seconds
    // The DVD step: the folder alone when asked (the benchmark times it), and its time from OK to its end's sheet.
    bool dvdFolderOnly = false;
    double dvdFolderSeconds = 0;
    // The edited photo as later steps check it: its slide's start in the show
    // (seconds), how it should look (cropped and turned, made from its file)
    // and where on that the caption lies (fractions; left out of checks).
    double editedPhotoStart = -1;
    QImage editedPhotoLook;
    QRectF editedPhotoCaptionArea;
    double musicClipLength = 0; // the music clip's length after its cut, seconds
    // Seconds bench_journey reports, filled by the steps that time them
    // (0: the bench reports the whole step).
    double importSeconds = 0; // the import, until every thumbnail shows
    double exportSeconds = 0; // the H.264 export: Start to the success alert
};

class Driver {
public:
    Driver();
    ~Driver();

    // Runs fn on the GUI thread and waits until it has run.
    void gui(const std::function<void()>& fn);
    template <class T>
    T get(const std::function<T()>& fn)
    {
        T value{};
        gui([&] { value = fn(); });
        return value;
    }
    // Queues fn on the GUI thread and returns at once: for an action that
    // may open a modal window, whose exec() would hold the script.
    void post(std::function<void()> fn);
    // Checks done on the GUI thread until it is true (true), or, once ms
    // have passed, the application has stopped working without it (false).
    bool waitFor(const std::function<bool()>& done, int ms = 30000);
    // Lets the application run for ms (the script sleeps).
    void pause(int ms);

    // The visible widget named name, in any window (or under root), waited
    // for up to ms; null when none appeared. The last one shown wins when
    // several windows have one of that name.
    QPointer<QWidget> find(const QString& name, int ms = 30000);
    QPointer<QWidget> findIn(const QPointer<QWidget>& root, const QString& name, int ms = 30000);
    template <class W>
    QPointer<W> find(const QString& name, int ms = 30000)
    {
        QPointer<QWidget> w = find(name, ms);
        return QPointer<W>(get<W*>([&]() -> W* { return qobject_cast<W*>(w.data()); }));
    }
    // The active modal window (a dialog opened with exec() or a sheet), or
    // null; waited for up to ms.
    QPointer<QWidget> modalWindow(int ms = 30000);

    // A user's input, posted to the GUI thread (it never waits for a modal
    // window that the input opens). pos defaults to the widget's centre.
    void click(const QPointer<QWidget>& w, QPoint pos = QPoint(-1, -1), Qt::KeyboardModifiers mods = {});
    void click(const QString& name);
    void doubleClick(const QPointer<QWidget>& w, QPoint pos = QPoint(-1, -1));
    // Keys go where a user's keys go: to the keyboard focus (an open
    // popup's focus widget, else the active window's). w names the control the step means to type
    // into; when the focus is neither w nor inside it, the step fails and
    // nothing is typed (false).
    bool expectKeyboardIn(const QPointer<QWidget>& w);
    bool key(const QPointer<QWidget>& w, Qt::Key key, Qt::KeyboardModifiers mods = {});
    // Types text character by character.
    bool type(const QPointer<QWidget>& w, const QString& text);
    // A key pressed and released on the real keyboard (the X server's test
    // extension): it goes wherever the focus is, as a user's keys do. window
    // is the window the step types into; a user first makes it the active one.
    bool realKey(const QPointer<QWidget>& window, Qt::Key key, Qt::KeyboardModifiers mods = {});
    // The named control that has the keyboard focus (an unnamed inner part
    // stands for its named owner), or an empty name.
    QString focusName();
    // Real Tab presses (Shift+Tab when backwards) until the keyboard focus is
    // in the control named name inside window, at most max presses.
    bool tabTo(const QPointer<QWidget>& window, const QString& name, bool backwards = false, int max = 30);
    // In a line edit: clicked into unless it has the keyboard, everything
    // selected, text typed and Return pressed.
    bool replaceText(const QPointer<QWidget>& w, const QString& text);
    // Chooses the entry of a combo box whose text is text, by its popup.
    void choose(const QPointer<QWidget>& comboBox, const QString& text);
    // A real pointer drag through the X server (XTest): press on from at
    // fromPos, move in steps, release over to at toPos. Qt's own drag and
    // drop runs, as with a mouse.
    void drag(const QPointer<QWidget>& from, QPoint fromPos, const QPointer<QWidget>& to, QPoint toPos);
    // Makes window the active window as a user does, with a real click
    // (XTest) on a spot of it that does nothing (the right end of its top
    // edge); true when it became active.
    bool activate(const QPointer<QWidget>& window);
    // Runs a menu bar item by clicking its menu, then the item; both are
    // named by their objectNames (e.g. "LV_M_CT_MENU_FILE", "LV_M_CT_ITEM_SAVE").
    void menu(const QString& menuName, const QString& itemName);

    // Waits for a shown message box; returns its text (and informative text).
    QString alertText(int ms = 30000);
    // Clicks the button whose text is buttonText in the shown message box.
    void answerAlert(const QString& buttonText, int ms = 30000);
    // Waits for a shown file dialog, types the names (absolute paths, or
    // names in its folder) into its name field and accepts it.
    void answerFileDialog(const QStringList& paths, int ms = 30000);
    void answerFileDialog(const QString& path, int ms = 30000) { answerFileDialog(QStringList{path}, ms); }

    // The window holding w as the screen shows it, kept in the tour as
    // "NN-name.png" (NN counts up from 01) in the test output; returned.
    QImage shot(const QPointer<QWidget>& w, const QString& name);
    // The widget's own pixels as the screen shows them.
    QImage grab(const QPointer<QWidget>& w);

    // The widget tree of every visible window, for a failure's message.
    QString describeWindows();

    // Whether the application's run has ended and is not started again,
    // and the last run's result.
    bool applicationEnded() const;
    int exitCode() const;
    // Waits for the application's run to end for good: at least ms, then
    // as long as it is still at work.
    bool waitForApplicationEnd(int ms = 30000);
    // Runs ended so far (a restart starts another).
    int endedRuns() const { return m_endedRuns; }
    // Asks the test to start the application again when its run ends, as a
    // user starts it again after closing it.
    void requestRestart() { m_restart = true; }
    // What the application is started with after its name, as a file
    // manager passes a document; set before runJourney.
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    QStringList arguments() const { return m_arguments; }
    // Whether a window manager runs on the display: it names its check
    // window on the root window.
    bool windowManagerRuns();
    // The X server as the script sees it (the keyboard focus, the stacking,
    // a program's windows), on the script's connection: for its thread only.
    zido::test::XDisplay& xDisplay();

    // For the test's main thread: a run ended with exitCode; true when it
    // is to be started again.
    bool runEnded(int exitCode);

private:
    struct XInput;
    XInput* m_x = nullptr;
    int m_shotNumber = 0;
    std::atomic<int> m_endedRuns{0};
    std::atomic<int> m_restarts{0};
    std::atomic<bool> m_restart{false};
    QStringList m_arguments;
    std::atomic<int> m_exitCode{-1};
};

// The steps, in journey order; each starts where the one before ended.
void makeJourneyMedia(JourneyState& s);                     // photos and music on disk
void startAndCreateProject(Driver& d, JourneyState& s);    // 1: start-up window, new project
void importThroughExplorer(Driver& d, JourneyState& s);    // 2: photos and music imported
void buildStoryboard(Driver& d, JourneyState& s);          // 3: slides, colour slide, transition, music
void editPhotoAndMusic(Driver& d, JourneyState& s);        // 3: photo editor, audio clip dialog
void previewPlayAndSeek(Driver& d, JourneyState& s);       // 4: preview
void saveCloseAndReopen(Driver& d, JourneyState& s);       // 5: save, close, reopen from the recent list
void exportVideoFiles(Driver& d, JourneyState& s);         // 6: export wizard
void authorDvd(Driver& d, JourneyState& s);                // 7: DVD wizard, menu designer, folder, ISO, burn
void quitWithSaveQuestion(Driver& d, JourneyState& s);     // 8: quit

// For bench_journey: one H.264 export through the wizard into folder, with
// no window pictured; seconds from Start to the success alert, or -1.
double exportH264Timed(Driver& d, JourneyState& s, const QString& folder);

// For working on a later step alone (ZIDO_JOURNEY_DEV_PROJECT=1): writes a
// small project of photos, a colour slide and music through the model and
// sets projectPath; the start step then opens it from the start-up window.
// CI never takes this way.
bool writeDevProject(JourneyState& s);

// Runs the application on this (the main) thread, again whenever a step
// asks for a restart, while script runs on a thread of its own; when the
// script returns and the application still runs, it is ended with the
// script's result. The last run's result.
int runJourney(Driver& d, const std::function<int()>& script);

// The visible top-level window of class W, waited for up to ms; null when
// none appeared. The last one shown wins.
template <class W>
QPointer<QWidget> visibleWindowOf(Driver& d, int ms = 15000)
{
    QPointer<QWidget> found;
    d.waitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<W*>(w) && w->isVisible())
                    found = w;
            return !found.isNull();
        },
        ms);
    return found;
}

} // namespace journey
