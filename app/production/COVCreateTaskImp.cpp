/*
 * Turns a project's menu pages and slideshows into a DVD and leaves it as folders, an image or a
 * burnt disc, depending on m_authorType. The base class runs the conversions through the overrides
 * here; subtitleMenu then adds each page's buttons on a converter's thread, and the authoring,
 * burning and image steps follow on the task thread. Steps find each other's output through paths
 * rebuilt from the page or title index inside one run folder, and m_muxFailed and
 * m_authorSucceeded keep a later step from using a failed one's files. Separate locks cover the
 * run folder, the menu designer and the button multiplexer. The components' callbacks all end in
 * taskCallback, so the owner hears everything through one procedure.
 */
#include "COVCreateTaskImp.h"

#include "CDiscora.h"
#include "CPressora.h"
#include "DVDMenuPages.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVDVDAuthor/OVDVDAuthor.h"
#include "OVSpumux/OVSpumux.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kVideoFolder = "VIDEO_TS";
constexpr const char* kAudioFolder = "AUDIO_TS";

// The folder may or may not end in "/".
std::string joinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives an empty path, not "/name", so a missing run folder or save path
    // cannot turn into a path at the file system's root. "/a" and "/a/" with "dvd" both give
    // "/a/dvd".
    if (folder.empty())
        return {};
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as present: its name is taken,
    // which is what matters before a rename.
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // stat follows links, unlike exists(), so a link to a folder is accepted as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Never replaces what stands at to.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the flag or the call is not supported here. Any other error is a
    // real refusal, such as EEXIST for a taken name, and errno is left as it is because callers
    // print it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the same check, not atomic.
    if (exists(to)) {
        // The same code renameat2 gives for a taken name, so the caller's message does not depend
        // on which way was used.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeAll(const std::string& path)
{
    // The error_code overload reports file system errors instead of throwing them; a failed
    // clean-up must not change the outcome of the run.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void makeAudioFolder(const std::string& dvd)
{
    // dvdauthor may leave it out; the disc layout wants it, empty.
    ::mkdir(joinPath(dvd, kAudioFolder).c_str(), 0755);
}

} // namespace

// The spumux object is a shared instance and is not deleted here; the muxer context, image creator
// and burner belong to this object. The callbacks get this as their user pointer, so the image
// creator and burner must be gone before the object is.
COVCreateTaskImp::COVCreateTaskImp(OVTaskCallback callback, void* user, COVMenuControl* menuControl)
    : COVCreateTask(callback, user), m_menuControl(menuControl), m_dvdMuxerContext(new COVDVDMuxerContext)
{
    m_spumux = COVSpumux::GetInstance();
    m_spumux->InitializeSpumux([](int, void*) {});
    m_isoCreator = new CPressora;
    CPressora::iso_Init();
    m_isoCreator->setMessageCallbackFn(&COVCreateTaskImp::isoAuthorCallBack, this);
    m_burner = new CDiscora;
    m_burner->setEraseCallback(&COVCreateTaskImp::eraseNotificationCallback, this);
    m_burner->setBurnCallback(&COVCreateTaskImp::burnNotificationCallback, this);
    m_burner->setListeningDeviceCallback(&COVCreateTaskImp::listenerNotificationCallback, this);
}

// StopTask is called here and not left to the base destructor: while this body runs, the virtual
// cancelRunningStep still reaches this class's override and can end a blocking step. From the base
// destructor it would reach the empty one.
COVCreateTaskImp::~COVCreateTaskImp()
{
    // Converters and the task thread first: they read everything below.
    COVCreateTask::StopTask();
    releasePageClones();
    // Both wait for their own threads, which read the run folder.
    delete m_isoCreator;
    m_isoCreator = nullptr;
    CPressora::iso_Finish();
    delete m_burner;
    m_burner = nullptr;
    delete m_dvdMuxerContext;
    m_dvdMuxerContext = nullptr;
    removeRunFolder();
}

// ---- settings --------------------------------------------------------------

bool COVCreateTaskImp::setIsoDVDName(const char* name)
{
    // The name must be a single path component, since createISO joins it to the save path.
    // "Holiday" is stored as "Holiday.iso"; a refused name leaves the earlier one in place.
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the image name \"%s\" cannot be a file name", name ? name : "");
        return false;
    }
    m_isoName = std::string(name) + ".iso";
    return true;
}

std::string COVCreateTaskImp::isoFailureReason() const
{
    return m_isoCreator ? m_isoCreator->failureReason() : std::string();
}

void COVCreateTaskImp::setDiskName(const char* name)
{
    // Null is stored as an empty name, which BurnDVD refuses.
    m_discName = name ? name : "";
}

void COVCreateTaskImp::setSavePath(const QString& path)
{
    // A null path keeps the earlier setting. An empty but non-null one is stored, and
    // prepareAuthorFolder refuses it when the DVD is to be saved as folders.
    if (path.isNull())
        return;
    // The text of getAppOutPutDirectorySimple is exchanged for that of getAppOutPutDirectory,
    // because the later steps use m_savePath directly as a file system path.
    if (path == QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectorySimple()))
        m_savePath = QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory());
    else
        m_savePath = path;
}

void COVCreateTaskImp::setFilmRatioIndex(int aspect)
{
    m_pixAspect = aspect;
    dvdmenu::setAspect(m_menuControl, aspect);
}

void COVCreateTaskImp::setUsedAspect()
{
    // The menu's own aspect wins over the one set earlier. m_pixAspect is brought into line too,
    // since subtitleMenu reads it for the widescreen setting.
    if (m_menuControl && dvdmenu::aspect(m_menuControl) != m_pixAspect)
        m_pixAspect = dvdmenu::aspect(m_menuControl);
    m_dvdMuxerContext->setUsedPixAspect(m_pixAspect);
    m_dvdMuxerContext->setUsedNorm(m_tvStandard);
    m_dvdMuxerContext->setUsedAudioCodecs(0);
}

// ---- run folder and paths --------------------------------------------------

std::string COVCreateTaskImp::runFolder() const
{
    // The path is returned as a copy, so it stays valid when the folder object is removed on
    // another thread. Without a run it is empty, and joinPath passes that on: dvdFolder, menuPath
    // and titlePath are then empty too.
    std::lock_guard<std::mutex> hold(m_runLock);
    return m_runFolder ? m_runFolder->path() : std::string();
}

std::string COVCreateTaskImp::dvdFolder() const
{
    return joinPath(runFolder(), "dvd");
}

std::string COVCreateTaskImp::menuPath(int i) const
{
    return joinPath(runFolder(), "menu" + std::to_string(i) + m_dvdMuxerContext->getMuxerExtension());
}

std::string COVCreateTaskImp::titlePath(int i) const
{
    // The index alone decides the path: the converter writes title 2 to "zor2" plus the extension,
    // and authorDVD builds the same path again. A change to the pattern here reaches both.
    return joinPath(runFolder(), "zor" + std::to_string(i) + m_dvdMuxerContext->getMuxerExtension());
}

std::string COVCreateTaskImp::menuInfoFile(int page) const
{
    std::lock_guard<std::mutex> hold(m_runLock);
    const auto found = m_menuInfoFiles.find(page);
    // Empty for a page whose subtitleMenu ended before it recorded an output.
    return found == m_menuInfoFiles.end() ? std::string() : found->second;
}

void COVCreateTaskImp::removeRunFolder()
{
    // Declared outside the locked block so that the files are deleted after the lock is released;
    // path lookups on other threads need not wait for that.
    std::unique_ptr<COVRunFolder> folder;
    {
        std::lock_guard<std::mutex> hold(m_runLock);
        folder.swap(m_runFolder);
        m_menuInfoFiles.clear();
    }
    // The destructor removes the folder with everything in it.
}

void COVCreateTaskImp::releasePageClones()
{
    m_pageClones.clear();
}

// ---- the run ---------------------------------------------------------------

bool COVCreateTaskImp::StartTask()
{
    // Tested before anything is removed, because a run still at work has its files in the folder
    // deleted next.
    if (IsRunning())
        return false;
    removeRunFolder();
    auto folder = std::make_unique<COVRunFolder>("dvd");
    if (!folder->isValid()) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: cannot make a folder for the run's files");
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(m_runLock);
        m_runFolder = std::move(folder);
    }
    // Reset before the base starts the run, since from then on converter and task threads read and
    // write these flags.
    m_muxFailed = false;
    m_authorSucceeded = false;
    m_holdComplete = false;
    return COVCreateTask::StartTask();
}

void COVCreateTaskImp::Execute(void* argument)
{
    // Returns after the later steps have run or been skipped, so conversionFailed is final below.
    // A stopped run gets no failure report.
    COVCreateTask::Execute(argument);
    // A failed conversion skips the later steps; the wizard still needs the
    // authoring's end.
    if (!IsStopRequested() && conversionFailed() && m_isNeedBurnDVD)
        failAuthoring("a menu page or a title could not be converted");
}

void COVCreateTaskImp::createMenu()
{
    // Pages render at the standard's full size.
    if (m_menuControl) {
        std::lock_guard<std::mutex> hold(m_designerLock);
        dvdmenu::setNorm(m_menuControl, m_tvStandard);
    }
    // The old clones are kept alive here until the base has let go of the converters that point at
    // them, while menuDecodeInterface fills the emptied m_pageClones with the new ones.
    std::vector<std::unique_ptr<IOVDecoderInterface>> old;
    old.swap(m_pageClones);
    COVCreateTask::createMenu();
    // The converters that encoded the old clones are gone now.
}

int COVCreateTaskImp::menuCount()
{
    if (!m_menuControl)
        return 0;
    std::lock_guard<std::mutex> hold(m_designerLock);
    return dvdmenu::pageCount(m_menuControl);
}

const char* COVCreateTaskImp::menuOutputFile(int i)
{
    // The member keeps the text alive after the return, but the next call overwrites it: a caller
    // must use or copy the path before asking for another page.
    m_menuPathBuffer = menuPath(i);
    return m_menuPathBuffer.c_str();
}

IOVDecoderInterface* COVCreateTaskImp::menuDecodeInterface(int i)
{
    if (!m_menuControl)
        return nullptr;
    IOVDecoderInterface* clone = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_designerLock);
        IOVDecoderInterface* page = dvdmenu::page(m_menuControl, i);
        if (!page)
            return nullptr;
        page->StartDecoder();
        clone = page->Clone();
    }
    // m_pageClones owns the clone and the caller only borrows it. It lives until the next
    // createMenu has replaced the converters or releasePageClones is called.
    if (clone)
        m_pageClones.emplace_back(clone);
    return clone;
}

COVMuxerContext* COVCreateTaskImp::menuMuxerContext(int)
{
    return m_dvdMuxerContext;
}

int COVCreateTaskImp::SlideshowCount()
{
    return m_slideshowManager ? m_slideshowManager->getCount() : 0;
}

const char* COVCreateTaskImp::SlideshowOutputFile(int i)
{
    // A buffer of its own, so asking for a title's path does not disturb a menu path still in use.
    m_slideshowPathBuffer = titlePath(i);
    return m_slideshowPathBuffer.c_str();
}

COVMuxerContext* COVCreateTaskImp::SlideshowMuxerContext(int)
{
    return m_dvdMuxerContext;
}

IOVDecoderInterface* COVCreateTaskImp::SlideshowDecodeInterface(int i)
{
    return m_slideshowManager ? m_slideshowManager->getSlideshowByIndex(i) : nullptr;
}

void COVCreateTaskImp::subtitleMenu(int page)
{
    // Pages may finish on several converter threads at once, but there is one spumux object with
    // one button list, so a page holds this lock from its first button to the end of multiplexing.
    // m_designerLock and m_runLock are taken inside it for short spans; keep that order, or two
    // threads could wait for each other.
    std::lock_guard<std::mutex> hold(m_muxLock);
    if (IsStopRequested())
        return;
    const std::string input = menuPath(page);
    // The dot counts only after the last slash, so one in a folder name is not taken for an
    // extension. "/r/menu1.mpg" gives "/r/menu1_Infor.mpg", while "/r.x/menu1" gives
    // "/r.x/menu1_Infor.mpg".
    const size_t dot = input.rfind('.');
    const size_t slash = input.rfind('/');
    const std::string output =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(0, dot) : input) +
        "_Infor.mpg";

    m_spumux->BeginSpumux();
    // A cancel that came before BeginSpumux is forgotten by it.
    if (IsStopRequested()) {
        m_spumux->EndSpumux();
        return;
    }
    // The object is shared between pages, so the previous page's buttons must go first.
    m_spumux->ClearButton();
    if (m_menuControl) {
        dvdmenu::PageButtons plan;
        {
            std::lock_guard<std::mutex> designer(m_designerLock);
            plan = dvdmenu::buttons(m_menuControl, page, m_tvStandard);
        }
        for (const COVRect& r : plan.rects) {
            CSpumuxButton button(r.x, r.y, r.w, r.h);
            m_spumux->AddButton(&button);
        }
    }
    m_spumux->EndAddButton(720, m_tvStandard == OV_NORM_PAL ? 576 : 486, nullptr);
    m_spumux->SetWidescreen(m_pixAspect == OV_PIX_ASPECT_16X9);
    ::unlink(output.c_str());
    {
        std::lock_guard<std::mutex> run(m_runLock);
        // Recorded under the page number because pages can finish in any order; authorDVD looks
        // them up in page order.
        m_menuInfoFiles[page] = output;
    }
    SpumuxParam param;
    OVSetSpumuxParam(&param, input.c_str(), output.c_str(), this);
    const int result = m_spumux->DoSpumux(&param);
    m_spumux->EndSpumux();
    if (result != 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the buttons of menu page %d could not be multiplexed", page + 1);
        // Only noted here, as the other pages are still converting. authorDVD reads it on the task
        // thread, after every page's completion step has returned, and then refuses to author.
        m_muxFailed = true;
    }
}

void COVCreateTaskImp::failAuthoring(const char* why)
{
    COVObject::LogMessage(OV_LOG_ERROR, "DVD: authoring did not run: %s", why);
    // Uses the author's own failure code, so the owner handles authoring that never ran like
    // authoring that failed. The reason goes to the log only.
    taskCallback(OV_TASK_DVD_AUTHOR, static_cast<OVActionType>(OV_DVDAUTHOR_FAILED), 0, 0);
}

std::string COVCreateTaskImp::prepareAuthorFolder()
{
    // For a burn or an image the DVD is built inside the run folder and goes away with it. An
    // empty return means that the failure has already been reported, so the caller only cleans up.
    if (m_authorType != OV_AUTHOR_FOLDER) {
        const std::string dvd = dvdFolder();
        // The empty path is tested first so that mkdir is not tried without a run folder; a folder
        // that is already there is accepted.
        if (dvd.empty() || (::mkdir(dvd.c_str(), 0700) != 0 && errno != EEXIST)) {
            failAuthoring("no folder for the DVD");
            return {};
        }
        return dvd;
    }
    const std::string save = m_savePath.toStdString();
    if (save.empty() || !isFolder(save)) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the save folder %s does not exist", save.c_str());
        failAuthoring("no save folder");
        return {};
    }
    // Checked before the long authoring so that a refusal comes early. moveIntoSaveFolder does not
    // rely on it: its renames refuse a taken name again at the end.
    if (!m_replaceExisting && (exists(joinPath(save, kVideoFolder)) || exists(joinPath(save, kAudioFolder)))) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: %s already holds a DVD; choose an empty folder", save.c_str());
        failAuthoring("the save folder already holds a DVD");
        return {};
    }
    // Made inside the save folder, so the DVD's two folders are renamed into
    // place on the same file system.
    // Named with its writer and held while it lives, so a later start
    // removes it after a kill and no other run's start while it is at work.
    std::string staging;
    m_stagingHold = COVFileManager::CreateWorkFolder(save.c_str(), COVFileManager::kStagingPrefix, &staging);
    if (!m_stagingHold.held()) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: cannot write into %s: %s", save.c_str(), std::strerror(errno));
        failAuthoring("the save folder cannot be written");
        return {};
    }
    return staging;
}

bool COVCreateTaskImp::moveIntoSaveFolder(const std::string& staging)
{
    const std::string save = m_savePath.toStdString();
    // Made before the moves, because renaming AUDIO_TS would fail if authoring had left it out.
    makeAudioFolder(staging);
    // A DVD already there (the user agreed to replace it) goes into the
    // staging folder first and is removed with it; put back on a failure.
    std::vector<std::string> setAside;
    auto putBack = [&] {
        for (const std::string& name : setAside)
            if (!renameNoReplace(joinPath(staging, "old-" + name), joinPath(save, name)))
                COVObject::LogMessage(OV_LOG_ERROR, "DVD: the earlier %s is left in %s", name.c_str(), staging.c_str());
    };
    for (const char* name : {kVideoFolder, kAudioFolder}) {
        const std::string old = joinPath(save, name);
        // Without consent to replace, an old folder stays where it is and the rename below fails
        // on it, so a DVD that appeared during authoring is not overwritten.
        if (!m_replaceExisting || !exists(old))
            continue;
        if (!renameNoReplace(old, joinPath(staging, std::string("old-") + name))) {
            COVObject::LogMessage(OV_LOG_ERROR, "DVD: cannot replace %s: %s", old.c_str(), std::strerror(errno));
            putBack();
            return false;
        }
        // Added only after its rename succeeded, so putBack handles just the folders that were
        // really moved.
        setAside.push_back(name);
    }
    const std::string video = joinPath(save, kVideoFolder);
    if (!renameNoReplace(joinPath(staging, kVideoFolder), video)) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: cannot put VIDEO_TS into %s: %s", save.c_str(), std::strerror(errno));
        putBack();
        return false;
    }
    // When this second move fails, the new VIDEO_TS must first leave the save folder, as putBack
    // cannot return the old one to a taken name. That is why putBack runs only if the reverse
    // rename worked.
    if (!renameNoReplace(joinPath(staging, kAudioFolder), joinPath(save, kAudioFolder))) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: cannot put AUDIO_TS into %s: %s", save.c_str(), std::strerror(errno));
        // Back out, so no half DVD is left.
        if (!renameNoReplace(video, joinPath(staging, kVideoFolder)))
            COVObject::LogMessage(OV_LOG_ERROR, "DVD: %s is incomplete", video.c_str());
        else
            putBack();
        return false;
    }
    return true;
}

void COVCreateTaskImp::authorDVD()
{
    if (IsStopRequested())
        return;
    if (m_muxFailed) {
        failAuthoring("the buttons of a menu page could not be multiplexed");
        return;
    }
    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    // The author is a shared instance, so entries from an earlier run would otherwise end up on
    // this DVD. The lists are cleared again on each way out below.
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    // Counts titles across all pages and is not reset per page. With two titles on page 0 and one
    // on page 1, page 0 gets titles 0 and 1 and page 1 gets title 2, read from the file
    // titlePath(2).
    int t = 0;
    const int pages = menuCount();
    for (int p = 0; p < pages; ++p) {
        const std::string file = menuInfoFile(p);
        COVDVDAuthorMenu menu(file.c_str());
        dvdmenu::PageButtons plan;
        {
            std::lock_guard<std::mutex> designer(m_designerLock);
            plan = dvdmenu::buttons(m_menuControl, p, m_tvStandard);
        }
        // A page with titles starts with one extra MENU_PLAY button aimed at its first title. In
        // the example above page 0 gets MENU_PLAY 0, PLAY_TITLE 0 and PLAY_TITLE 1, and page 1
        // gets MENU_PLAY 2 and PLAY_TITLE 2. A page without titles gets neither kind.
        for (int j = 0; j < plan.titles; ++j) {
            if (j == 0)
                menu.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, t));
            menu.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, t));
            const std::string title = titlePath(t);
            COVDVDAuthorTitle record(title.c_str(), p);
            author->addAuthorTitle(&record);
            ++t;
        }
        if (plan.previous)
            menu.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_JUMP_MENU, p - 1));
        if (plan.next)
            menu.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_JUMP_MENU, p + 1));
        author->addAuthorMenu(&menu);
    }

    const std::string output = prepareAuthorFolder();
    if (output.empty()) {
        author->clearAuthorMenu();
        author->clearAuthorTitle();
        return;
    }
    COVDVDAuthorParam param(output.c_str(), &COVCreateTaskImp::dvdAuthorCallBack, this);
    const char* code = COVDVDLanguage::GetInstance()->getLanguageCode(m_languageItem);
    COVDVDAuthorOptions options(code ? code : "en", false, false);
    if (m_menuControl) {
        std::lock_guard<std::mutex> designer(m_designerLock);
        if (dvdmenu::aspect(m_menuControl) != m_pixAspect)
            m_pixAspect = dvdmenu::aspect(m_menuControl);
    }
    options.setVideo(COVDVDAuthorVideo(static_cast<OVNorm>(m_tvStandard), static_cast<OVPixAspect>(m_pixAspect), 720, 480));
    options.setAudio(COVDVDAuthorAudio(OV_DVD_AUDIO_AC3, 48000, 2));
    author->setAuthorOptions(&options);

    const bool toFolder = m_authorType == OV_AUTHOR_FOLDER;
    // In folder mode the author is done before the DVD has reached the save folder, so authorEvent
    // holds back its completion event. It must be set before the author starts; the event is sent
    // below once the move has worked.
    m_holdComplete = toFolder;
    bool ok = author->doDVDAuthor(&param);
    m_authorDVDState = true;
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    if (toFolder) {
        const bool moved = ok && moveIntoSaveFolder(output);
        // Deleted before the hold is released: the hold tells another run's start that this folder
        // is in use, not a leftover.
        removeAll(output);
        m_stagingHold.release();
        m_holdComplete = false;
        if (ok && !moved) {
            ok = false;
            failAuthoring("the DVD could not be put into the save folder");
        } else if (ok) {
            taskCallback(OV_TASK_DVD_AUTHOR, static_cast<OVActionType>(OV_DVDAUTHOR_COMPLETE), 100, 0);
        }
    } else if (ok) {
        // BurnDVD and createISO add both folders by name, so AUDIO_TS has to exist here as well.
        makeAudioFolder(output);
    }
    // Set last, so a failed move counts as failed authoring. needBurnDVD and needISO read it
    // before they allow a later step.
    m_authorSucceeded = ok;
}

bool COVCreateTaskImp::needBurnDVD()
{
    return m_authorType == OV_AUTHOR_BURN && m_isNeedBurnDVD && m_authorSucceeded;
}

bool COVCreateTaskImp::needISO()
{
    return m_authorType == OV_AUTHOR_ISO && m_authorSucceeded;
}

void COVCreateTaskImp::BurnDVD()
{
    // The burner is kept between runs, so files listed for an earlier disc must go first.
    m_burner->clearAllFolderAndFile();
    if (m_discName.empty()) {
        // The progress page waits for the burner's end: it gets one.
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the disc has no name; nothing was burnt");
        // Set before the event is sent, so the reason is already there when the owner reacts to
        // it.
        m_burner->setErroInf(OVLocalizedString("LV_D_TP_DISC_NAME_EMPTY"));
        taskCallback(OV_TASK_DISC_BURN, static_cast<OVActionType>(DISCORA_FINISHED), 0, 0);
        return;
    }
    m_burner->setVolumeName(m_discName.c_str());
    const std::string dvd = dvdFolder();
    for (const char* name : {kVideoFolder, kAudioFolder}) {
        const std::string path = joinPath(dvd, name);
        m_burner->addBurnFile(path.c_str(), static_cast<int>(path.size()));
    }
    // A negative result means that no burn is under way, so the end the owner waits for is sent
    // from here.
    if (m_burner->startBurn(OV_BURN_FS_ISO9660 | OV_BURN_FS_UDF) < 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the burn could not start");
        taskCallback(OV_TASK_DISC_BURN, static_cast<OVActionType>(DISCORA_FINISHED), 0, 0);
    }
}

void COVCreateTaskImp::createISO()
{
    m_isoCreator->clearImageContents();
    if (m_isoName.empty()) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the image has no name; nothing was written");
        // PRESSORA_FAILURE travels in the percent argument, the same place where isoAuthorCallBack
        // puts the creator's own result value.
        taskCallback(OV_TASK_ISO, static_cast<OVActionType>(PRESSORA_ACTION_FINISHED), PRESSORA_FAILURE, 0);
        return;
    }
    m_isoCreator->setISOFilesystemType(OV_ISO_FS_DVD_VIDEO);
    // The image goes straight into the save folder, while its contents are read from the run
    // folder, which must therefore stay until the image is finished.
    const std::string image = joinPath(m_savePath.toStdString(), m_isoName);
    m_isoCreator->setOutPathFile(image.c_str());
    m_isoCreator->setReplaceExisting(m_replaceExisting);
    m_isoCreator->setVolumIdentifier(m_isoName.c_str());
    const std::string dvd = dvdFolder();
    for (const char* name : {kVideoFolder, kAudioFolder})
        m_isoCreator->addFolder(joinPath(dvd, name).c_str(), nullptr, nullptr);
    if (!m_isoCreator->createISO()) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD: the image %s could not be started", image.c_str());
        taskCallback(OV_TASK_ISO, static_cast<OVActionType>(PRESSORA_ACTION_FINISHED), PRESSORA_FAILURE, 0);
    }
}

// ---- stopping --------------------------------------------------------------

void COVCreateTaskImp::stopCreateISO()
{
    m_isoCreator->cancelCreateISO();
}

void COVCreateTaskImp::stopAuthoringDVD()
{
    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    author->cancelAuthor();
    author->clearAuthorMenu();
    author->clearAuthorTitle();
}

void COVCreateTaskImp::stopMakingBurn()
{
    if (m_authorType == OV_AUTHOR_ISO)
        stopCreateISO();
    else if (m_authorType == OV_AUTHOR_BURN)
        m_burner->stopBurn();
}

void COVCreateTaskImp::cancelRunningStep()
{
    // Called from StopTask while the task thread may be blocked in either tool. Both are cancelled
    // without asking which one is running, so the thread can return and be joined.
    m_spumux->CancelSpumux();
    COVDVDAuthor::GetInstance()->cancelAuthor();
    // A burn may be asking for the image's size on the task thread.
    if (m_authorType == OV_AUTHOR_BURN)
        m_burner->stopBurn();
}

void COVCreateTaskImp::stopTask()
{
    // The stop request first: the task thread starts no later step once it
    // sees it and its running step is cancelled; a burn or an image it
    // started before that runs on its own and is stopped once the thread has
    // ended, so none is left running over a removed run folder.
    COVCreateTask::StopTask();
    switch (m_authorType) {
    case OV_AUTHOR_ISO: stopCreateISO(); break;
    case OV_AUTHOR_FOLDER: stopAuthoringDVD(); break;
    case OV_AUTHOR_BURN: stopMakingBurn(); break;
    }
    releasePageClones();
    removeRunFolder();
}

// ---- reports ---------------------------------------------------------------

void COVCreateTaskImp::authorEvent(unsigned int message, int percent, int64_t value)
{
    // The author forgets a cancel that came before its start: sent again.
    if (message == OV_DVDAUTHOR_STARTED && IsStopRequested())
        COVDVDAuthor::GetInstance()->cancelAuthor();
    // Dropped, not delayed: authorDVD sends its own completion event at 100 percent after the
    // move. Other messages, failures included, still pass.
    if (message == OV_DVDAUTHOR_COMPLETE && m_holdComplete)
        return;
    // The component's code is passed on through a cast, so its number can equal an OVActionType
    // value with another meaning. The owner must look at the type before it reads the action.
    taskCallback(OV_TASK_DVD_AUTHOR, static_cast<OVActionType>(message), percent, static_cast<int>(value));
}

void COVCreateTaskImp::dvdAuthorCallBack(unsigned int message, int percent, int64_t value, void* user)
{
    if (user)
        static_cast<COVCreateTaskImp*>(user)->authorEvent(message, percent, value);
}

void COVCreateTaskImp::isoAuthorCallBack(PressoraAction action, int value, int64_t bytes, void* user)
{
    if (user)
        static_cast<COVCreateTaskImp*>(user)->taskCallback(OV_TASK_ISO, static_cast<OVActionType>(action), value,
                                                            static_cast<int>(bytes));
}

void COVCreateTaskImp::eraseNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user)
{
    // The component's two values fill the percent and index arguments as they come; here, and in
    // the burn and drive callbacks below, their meaning depends on the type and code.
    if (user)
        static_cast<COVCreateTaskImp*>(user)->taskCallback(OV_TASK_DISC_ERASE, static_cast<OVActionType>(code),
                                                            static_cast<int>(a), static_cast<int>(b));
}

void COVCreateTaskImp::burnNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user)
{
    if (user)
        static_cast<COVCreateTaskImp*>(user)->taskCallback(OV_TASK_DISC_BURN, static_cast<OVActionType>(code),
                                                            static_cast<int>(a), static_cast<int>(b));
}

void COVCreateTaskImp::listenerNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user)
{
    if (user)
        static_cast<COVCreateTaskImp*>(user)->taskCallback(OV_TASK_DRIVE_STATUS, static_cast<OVActionType>(code),
                                                            static_cast<int>(a), static_cast<int>(b));
}
