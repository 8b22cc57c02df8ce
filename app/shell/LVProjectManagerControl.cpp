/*
 * Runs the start-up window in which the user creates a project, opens one or quits, and fills a
 * project manager lent by the caller. The constructor builds the widgets, then showProjectWindow
 * blocks in exec() until stopModal ends the run. Picked files, recent rows and documents handed in
 * from outside all go through readPath, whose callback moves the slideshows into the manager, sets
 * its path and closes the window. A new project is written to disk first and closes the window
 * only when that write succeeded. m_reading, m_finished, m_panelUp and m_alert decide what the
 * window accepts at a given moment, and the caller reads the outcome flags after the run.
 */
#include "LVProjectManagerControl.h"

#include "LVProjectCommands.h"

#include "CLVSlideshowManager.h"
#include "LVHideBotton.h"
#include "LVNamedImage.h"
#include "LVProjectRead.h"
#include "LVView.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVUI/OVFilePanel.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVRecentDocuments.h>
#include <OVUI/OVSheet.h>
#include <OVUI/OVUIEvents.h>

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

QColor grey(int level)
{
    return QColor(level, level, level, 255);
}

// Caps the rows shown, not the list itself: m_recent may hold more entries, and the index checks
// below go by its full size.
constexpr int kMaxRows = 3;

// The window's close button is Quit; a close by the controller is not.
// Escape does nothing: the window has no cancel choice.
class ProjectWindow : public QDialog {
public:
    explicit ProjectWindow(LVProjectManagerControl* owner) : m_owner(owner) {}
    // Raised by stopModal around done(), so that a close event arriving in that span is not taken
    // for Quit.
    bool closingByOwner = false;

protected:
    // With the flag down, this leads through windowShouldClose and quit to stopModal, so the modal
    // run is ended from inside the handler.
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        if (!closingByOwner)
            m_owner->windowShouldClose();
    }
    // QDialog sends Escape here. The base version would end exec() without m_clickQuit being set,
    // and the caller would find neither a project nor a Quit.
    void reject() override {}

private:
    // Not owned. The owner deletes this window in its destructor, so the pointer outlives the
    // window's use of it.
    LVProjectManagerControl* m_owner;
};

} // namespace

// Creates the widgets and their fixed geometry; texts, images and colours follow in performInit.
// Everything hangs below the parentless window, so deleting that one object frees the whole tree.
LVProjectManagerControl::LVProjectManagerControl(QObject* parent) : QObject(parent)
{
    m_clickQuit = false;
    auto* window = new ProjectWindow(this);
    m_wndProject = window;
    window->setObjectName(QStringLiteral("LVProjectManagerWindow"));
    window->setFixedSize(560, 300);
    auto* content = new LVView(window);
    content->setObjectName(QStringLiteral("LVProjectManagerContent"));
    content->setGeometry(0, 0, 560, 300);
    m_barView = new LVView(content);
    m_barView->setGeometry(0, 0, 560, 64);
    m_newBtn = new LVHideBotton(m_barView);
    m_newBtn->setObjectName(QStringLiteral("LVProjectNewButton"));
    m_newBtn->setGeometry(20, 12, 230, 40);
    m_openBtn = new LVHideBotton(m_barView);
    m_openBtn->setObjectName(QStringLiteral("LVProjectOpenButton"));
    m_openBtn->setGeometry(270, 12, 230, 40);
    m_recentProjectListView = new LVInforListView(content);
    m_recentProjectListView->setObjectName(QStringLiteral("LVRecentProjectList"));
    m_recentProjectListView->setAccessibleName(text("LV_A_RECENT_PROJECTS"));
    // The bar ends at y 64 and the list covers 84 to 217, which leaves 23 above Quit at 240.
    m_recentProjectListView->scrollView()->setGeometry(20, 84, 520, 133);
    m_quitBtn = new LVHideBotton(content);
    m_quitBtn->setObjectName(QStringLiteral("LVProjectQuitButton"));
    m_quitBtn->setGeometry(430, 240, 110, 40);
    // Tab in reading order: New, Open, the recent list, Quit.
    QWidget::setTabOrder(m_newBtn, m_openBtn);
    // Each call places its second widget after its first, so the pairs have to be chained in this
    // order.
    QWidget::setTabOrder(m_openBtn, m_recentProjectListView);
    QWidget::setTabOrder(m_recentProjectListView, m_quitBtn);
    // Lets eventFilter hold back keys and clicks from the list during a read.
    m_recentProjectListView->installEventFilter(this);
    // The main window's keys for New and Open work here too.
    const std::pair<const char*, LVHideBotton*> keys[] = {{"n", m_newBtn}, {"o", m_openBtn}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(OVKeyEquivalent(QString::fromLatin1(key)), window);
        // The init-capture copies the button pointer, since a structured binding cannot be
        // captured directly before C++20. Using this as the context object drops the connection
        // when the controller goes.
        connect(shortcut, &QShortcut::activated, this, [this, b = button] {
            if (!isBusy())
                clickHideButton(b);
        });
    }
    // Has to come last: it uses every widget made above and finds the content view by its object
    // name.
    performInit();
}

LVProjectManagerControl::~LVProjectManagerControl()
{
    if (m_recentProjectListView) {
        // The list calls this object for its rows and clicks, so both links are cut before the
        // window and its children are destroyed.
        m_recentProjectListView->setDataSource(nullptr);
        m_recentProjectListView->setDelegate(nullptr);
    }
    delete m_wndProject.data();
}

void LVProjectManagerControl::performInit()
{
    // 1
    m_wndProject->setWindowTitle(QStringLiteral("%1").arg(QStringLiteral("Vozuvad Zidorazi")));
    // The content view is not kept as a member. The name must match the one set in the
    // constructor, as the result is used without a null check.
    auto* content = m_wndProject->findChild<LVView*>(QStringLiteral("LVProjectManagerContent"));
    content->setLVViewType(LVView::kTypeSolid);
    content->setBackColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    // 2
    m_projectImage = LVNamedImage(QStringLiteral("pic_peojectFile"));
    // 3 and 4
    struct Look {
        LVHideBotton* button;
        const char* title;
        const char* image;
        COVSizeEx size;
        double space, border, font;
    };
    // The three numbers after the size follow Look's order: New has a 26 by 23 image, 10 between
    // image and title, a border space of 3 and font size 17.
    const Look looks[] = {
        {m_newBtn, "LV_M_CT_CREATE_PROJECT", "pic_newProject", {26, 23}, 10, 3, 17},
        {m_openBtn, "LV_M_CT_OPEN_PROJECT", "pic_openProject", {26, 22}, 12, 3, 17},
        {m_quitBtn, "LV_M_CT_QUIT", "pic_project_delete_btn", {18, 17}, 5, 5, 20},
    };
    for (const Look& l : looks) {
        l.button->setTitle(text(l.title));
        l.button->setAccessibleName(text(l.title));
        l.button->setImage(LVNamedImage(QString::fromLatin1(l.image)));
        // The size is checked against the border space: set that first.
        l.button->setborderSpace(l.border);
        l.button->setImageSize(l.size);
        l.button->setTitleAndImageSpace(l.space);
        l.button->setFontSize(l.font);
        l.button->setTitleColor(grey(155));
        // All three buttons share one action; clickHideButton tells them apart by the sender.
        l.button->setAction(OVMakeAction(this, &LVProjectManagerControl::clickHideButton));
        l.button->update();
    }
    // 5
    m_barView->setLVViewType(LVView::kTypeGradient);
    m_barView->setStartGradentColor(grey(52));
    m_barView->setEndGradentColor(grey(35));
    m_barView->setBorderWidth(1);
    // 6
    m_recentProjectListView->setTitleColor(grey(155));
    m_recentProjectListView->setBackGroundColor(grey(47));
    m_recentProjectListView->setBorderType(1);
    // m_recent is still empty here, so the list has no rows until showProjectWindow fills it.
    m_recentProjectListView->setDataSource(this);
    m_recentProjectListView->setDelegate(this);
}

// The project is borrowed and must outlive the run. The load flags are reset first, so that
// afterwards they describe this run. m_isShow stays true once the run is over, which is why
// isWindowUp also checks m_finished and the window's visibility.
void LVProjectManagerControl::showProjectWindow(CLVSlideshowManager* project)
{
    m_slideshowManager = project;
    m_isShow = true;
    m_loadField = false;
    m_loadDamaged = false;
    m_finished = false;
    m_recent = OVRecentDocuments::list();
    showRecentRows();
    m_wndProject->exec();
    // A read still under way (Quit came first) ends here, while the
    // project's library it reads against is sure to be there.
    m_read.reset();
    // A read dropped before it landed has not run the callback that clears the flag and the busy
    // cursor, so both are cleared here.
    setReading(false);
}

bool LVProjectManagerControl::isWindowUp() const
{
    return m_isShow && !m_finished && m_wndProject && m_wndProject->isVisible();
}

// Stricter than isBusy: a panel or alert also refuses a document, because a panel's answer could
// otherwise act on a project that had been loaded underneath it.
bool LVProjectManagerControl::canTakeDocument() const
{
    return isWindowUp() && !m_reading && !m_panelUp && !OVAlertPending(m_alert);
}

// A refused document is dropped without a message, so a caller that must not lose it asks
// canTakeDocument first.
void LVProjectManagerControl::takeDocument(const QString& path)
{
    if (!canTakeDocument())
        return;
    readPath(path, [this, path] {
        COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:the project %s could not be opened",
                              path.toUtf8().constData());
        showLoadFailure(path);
    });
}

void LVProjectManagerControl::setReading(bool reading)
{
    m_reading = reading;
    if (!m_wndProject)
        return;
    // Rows, New and Open wait for the read: the pointer says so.
    if (reading)
        m_wndProject->setCursor(Qt::BusyCursor);
    else
        m_wndProject->unsetCursor();
}

bool LVProjectManagerControl::eventFilter(QObject* watched, QEvent* event)
{
    // While a project is read the rows stay as they are: a moving highlight
    // would promise a choice the window cannot take. Tab still leads to Quit.
    if (m_reading && watched == m_recentProjectListView) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // True swallows the key: Down or Return ends here, while Tab and Backtab travel on and
            // move the focus.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// done() only makes exec() return once control is back in its event loop. Statements after a
// stopModal call, such as noting the recent path, therefore still run before showProjectWindow
// continues.
void LVProjectManagerControl::stopModal()
{
    // Hiding ends exec(); no close event, so no Quit.
    m_finished = true;
    // The cast holds because the constructor always stores a ProjectWindow in m_wndProject.
    auto* window = static_cast<ProjectWindow*>(m_wndProject.data());
    window->closingByOwner = true;
    window->done(QDialog::Accepted);
    window->closingByOwner = false;
}

// Does nothing before the window is first shown or once it is hidden, and leaves m_clickQuit as it
// was.
void LVProjectManagerControl::closeWindow()
{
    if (m_isShow && m_wndProject && m_wndProject->isVisible())
        stopModal();
}

void LVProjectManagerControl::windowShouldClose()
{
    quit();
}

void LVProjectManagerControl::quit()
{
    // Set before the signal, so a directly connected slot already sees isClickQuit() as true.
    m_clickQuit = true;
    // Said before the window's run ends, which first stops a read under way.
    emit quitChosen();
    stopModal();
}

void LVProjectManagerControl::upDataRecentProject(const QString& path)
{
    OVRecentDocuments::note(path);
    // Read back instead of edited in place, so the rows follow whatever the store made of the new
    // entry.
    m_recent = OVRecentDocuments::list();
}

// Only the last dot cuts: "/a/Trip.2.lvk" gives "Trip.2", and "/a/Trip" stays "Trip". "Trip.lvk"
// has no slash and gives a null string.
QString LVProjectManagerControl::getNameForPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? last : last.left(dot);
}

void LVProjectManagerControl::clickHideButton(QObject* sender)
{
    // Quit is left out of this check, so the user can still leave while a project is being read.
    if ((sender == m_newBtn || sender == m_openBtn) && isBusy())
        return;
    if (sender == m_newBtn) {
        OVPerformOnMainThread(this, [this] { createNewproject(); });
    } else if (sender == m_openBtn) {
        OVPerformOnMainThread(this, [this] { openProject(); });
    } else if (sender == m_quitBtn) {
        quit();
    }
}

void LVProjectManagerControl::createNewproject()
{
    OVFilePanelOptions options;
    options.save = true;
    // Zeroed, so that the directory is simply empty if the call writes nothing.
    char documents[1024] = {};
    COVFileManager::GetUserDocumentsPath(documents, sizeof documents);
    options.directory = QString::fromUtf8(documents);
    options.fileName = QStringLiteral("MySlideshow1.lvk");
    // Set before the panel begins and cleared first thing in its callback, so every way out of the
    // callback leaves it false.
    m_panelUp = true;
    OVBeginFilePanel(m_wndProject, options, [this](const QString& path) {
        m_panelUp = false;
        if (path.isEmpty() || !m_slideshowManager) {
            m_newBtn->update();
            return;
        }
        // Set before the write, so it names the last chosen path even when saving fails.
        m_projectName = path;
        auto* slideshow = new CLVSlideshow;
        slideshow->setName("MySlideshow1");
        m_slideshowManager->addSlideshow(slideshow);
        const QByteArray file = path.toUtf8();
        std::string why;
        if (m_slideshowManager->saveToXml(file.constData(), &why)) {
            // The manager takes the path only after the write succeeded; a failed try leaves its
            // path alone.
            m_slideshowManager->setPath(file.constData());
            stopModal();
            upDataRecentProject(path);
        } else {
            // The project was empty before this try, so the slideshow just added is at index 0.
            // Removing it keeps a second try from saving two.
            m_slideshowManager->removeSlideshowByIndex(0);
            // A failed write is reported; the window stays for another try.
            m_alert = OVBeginAlertSheet(m_wndProject, text("LV_C_WARNING"),
                              LVProjectCommands::messageWithPath("LV_M_TP_SAVE_FAILED", path,
                                                                 QString::fromStdString(why)),
                              {text("LV_C_OK")});
        }
    });
}

// The one way a file gets into the project from this window. When busy or without a project it
// returns silently and does not call failed. The object in m_read stays in place while its own
// callback runs; it goes when the run ends or the next read replaces it.
void LVProjectManagerControl::readPath(const QString& path, std::function<void()> failed)
{
    if (!m_slideshowManager || isBusy())
        return;
    setReading(true);
    m_read = std::make_unique<LVProjectRead>(
        path, m_slideshowManager->getResourceLibrary(), [this, path, failed = std::move(failed)](LVProjectRead::Result& result) {
            // Cleared before the outcome is looked at, so after a failure the rows and buttons
            // work again.
            setReading(false);
            // Quit while it was read: the project stays empty.
            if (m_finished)
                return;
            if (!result.read) {
                if (failed)
                    failed();
                return;
            }
            // The manager is touched only from here on, so a failed or abandoned read leaves it
            // empty.
            m_slideshowManager->adoptSlideshows(std::move(result.shows));
            // Measures that landed while the shows were read apart.
            m_slideshowManager->followMeasuredMusic();
            m_loadDamaged = result.recovered;
            m_loadField = result.slidesGone;
            m_slideshowManager->setPath(path.toUtf8().constData());
            stopModal();
            upDataRecentProject(path);
        });
}

void LVProjectManagerControl::showLoadFailure(const QString& path)
{
    // Kept in m_alert so that canTakeDocument refuses documents until the user has answered.
    m_alert = OVBeginAlertSheet(m_wndProject, text("LV_C_WARNING"),
                                LVProjectCommands::messageWithPath("LV_M_TP_PROJECT_FAILED_LOAD", path),
                                {text("LV_C_OK")});
}

void LVProjectManagerControl::openProject()
{
    OVFilePanelOptions options;
    char documents[1024] = {};
    COVFileManager::GetUserDocumentsPath(documents, sizeof documents);
    options.directory = QString::fromUtf8(documents);
    m_panelUp = true;
    OVBeginFilePanel(m_wndProject, options, [this](const QString& path) {
        m_panelUp = false;
        if (path.isEmpty()) {
            m_openBtn->update();
            return;
        }
        // A failure here leaves the recent list alone, whereas OpenRecentProject also removes the
        // entry that failed.
        readPath(path, [this, path] { showLoadFailure(path); });
    });
}

void LVProjectManagerControl::OpenRecentProject(int index)
{
    // The rest of a double click arrives while its first click reads.
    if (isBusy())
        return;
    // Taken fresh from the store, so an index past the end of a list that has since become shorter
    // does nothing.
    const QStringList recent = OVRecentDocuments::list();
    m_recent = recent;
    if (index < 0 || index >= recent.size())
        return;
    const QString path = recent.at(index);
    readPath(path, [this, path, index] {
        showLoadFailure(path);
        removeRecent(index);
        showRecentRows();
    });
}

// Expects m_recent to be up to date already, as the row count, and with it the layout, comes from
// there.
void LVProjectManagerControl::showRecentRows()
{
    // An empty list holds nothing to walk or open: Tab passes it by.
    m_recentProjectListView->setFocusPolicy(m_recent.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    m_recentProjectListView->layoutToContent();
    m_recentProjectListView->update();
}

void LVProjectManagerControl::removeRecent(int index)
{
    // A snapshot, because the store is emptied next and then refilled from it.
    const QStringList copy = OVRecentDocuments::list();
    OVRecentDocuments::clear();
    m_recent.clear();
    int noted = 0;
    // Each note goes to the front: with A, B, C, D and index 1, A is noted, then C, and the loop
    // stops at two. The list is then C, A, and D is gone.
    for (int j = 0; j < copy.size() && noted < 2; ++j) {
        if (j == index)
            continue;
        upDataRecentProject(copy.at(j));
        ++noted;
    }
}

std::optional<QString> LVProjectManagerControl::LVInforListView_DataSource_getItemInforByIndex(int64_t index,
                                                                                               LVInforListView*)
{
    const QStringList& recent = m_recent;
    if (index < 0 || index >= recent.size())
        return std::nullopt;
    return recent.at(int(index));
}

std::optional<QString> LVProjectManagerControl::LVInforListView_DataSource_getItemTitleByIndex(int64_t index,
                                                                                               LVInforListView*)
{
    const QStringList& recent = m_recent;
    if (index < 0 || index >= recent.size())
        return std::nullopt;
    const QString name = getNameForPath(recent.at(int(index)));
    // Null means a path without a slash, which then has no title.
    if (name.isNull())
        return std::nullopt;
    return name;
}

QImage LVProjectManagerControl::LVInforListView_DataSource_getItemImageByIndex(int64_t, LVInforListView*)
{
    return m_projectImage;
}

int64_t LVProjectManagerControl::LVInforListView_DataSource_getCount(LVInforListView*)
{
    // Five recent entries give 3 rows, two give 2. The explicit type is needed because the size
    // and kMaxRows have different types.
    return qMin<int64_t>(m_recent.size(), kMaxRows);
}

std::optional<bool> LVProjectManagerControl::LVInforListView_Delegate_clickItem(int64_t index, LVInforListView*)
{
    OpenRecentProject(int(index));
    return true;
}

std::optional<bool> LVProjectManagerControl::LVInforListView_Delegate_enterKeyDownItem(int64_t index,
                                                                                       LVInforListView*)
{
    OpenRecentProject(int(index));
    return true;
}

std::optional<bool> LVProjectManagerControl::LVInforListView_Delegate_doubleClickItem(int64_t, LVInforListView*)
{
    // Its first click has already opened the row.
    return true;
}
