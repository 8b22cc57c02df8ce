#pragma once
// The DVD production task: converts every menu page of the designer and every
// slideshow of the project into DVD MPEG files, multiplexes each page's button
// subpicture as soon as the page is converted, authors a DVD-Video folder and
// then burns it, writes it into an ISO image, or leaves it in the save folder.
// Owns the burner (lent to the wizard), the ISO writer and the DVD output
// description; turns the reports of author, burner and ISO writer into task
// events (types 0, 1, 4, 5, 6).
//
// Every run works in a folder of its own (menu, title and multiplexed files,
// the DVD for a burn or an image), removed by stopTask, which the wizard calls
// after every end, and by the destructor.
//
// Failures: burning or imaging follows only an authoring that reported
// success; after a failed conversion or multiplex authoring does not start and
// the run ends with author message 4. A DVD folder is authored into a staging
// folder beside its destination and moved into place without replacing
// anything: a save folder already holding VIDEO_TS or AUDIO_TS fails the run.
//
// Threads: construction, setters, stopTask and destruction on the main
// thread; the steps on the task thread; subtitleMenu on a page's converter
// thread, one page at a time under the task's multiplex lock. The designer is
// read without a lock: it must not change during a run.
#include "COVCreateTask.h"

#include "OVCodecs/OVDVDTypes.h"
#include "OVCoreLib/COVFileManager.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDiscora;
class COVDVDMuxerContext;
class COVMenuControl;
class COVRunFolder;
class COVSpumux;
class CPressora;
enum PressoraAction : int;

enum AuthorType : int {
    OV_AUTHOR_BURN = 0,   // burn a disc
    OV_AUTHOR_FOLDER = 1, // write a DVD folder into the save folder
    OV_AUTHOR_ISO = 2,    // write an ISO image into the save folder
};

class COVCreateTaskImp : public COVCreateTask {
public:
    COVCreateTaskImp(OVTaskCallback callback, void* user, COVMenuControl* menuControl);
    ~COVCreateTaskImp() override;
    COVCreateTaskImp(const COVCreateTaskImp&) = delete;
    COVCreateTaskImp& operator=(const COVCreateTaskImp&) = delete;

    // ---- the wizard's settings (main thread, before StartTask) ----
    void setMenuControl(COVMenuControl* menuControl) { m_menuControl = menuControl; }
    // Row of the wizard's standard box: 0 NTSC, 1 PAL.
    void setTVStandIndex(int norm) { m_tvStandard = norm; }
    int getTVStandIndex() const { return m_tvStandard; }
    void setAuthorType(AuthorType type) { m_authorType = type; }
    AuthorType getAuhtorType() const { return m_authorType; }
    void setLanguageItem(int row) { m_languageItem = row; }
    int getLangeuageItem() const { return m_languageItem; }
    void setIsNeedCreateMenu(bool on) { m_needCreateMenu = on; }
    void setIsNeedBurnDVD(bool on) { m_isNeedBurnDVD = on; }
    void setAuthorDVDState(bool on) { m_authorDVDState = on; }
    bool getAuthorDVDState() const { return m_authorDVDState; }
    // The image file is name + ".iso" in the save folder. Refused (false,
    // nothing changes) for null, "", ".", ".." and names holding "/": the
    // image can never land outside the save folder.
    bool setIsoDVDName(const char* name);
    const char* getIsoDVDName() const { return m_isoName.empty() ? nullptr : m_isoName.c_str(); }
    void setDiskName(const char* name);
    const char* getDiskName() const { return m_discName.empty() ? nullptr : m_discName.c_str(); }
    // A null path is ignored; the default output folder's "~" form becomes
    // the full folder.
    void setSavePath(const QString& path);
    QString getSavePath() const { return m_savePath; }
    // Whether the run may replace a DVD folder (VIDEO_TS, AUDIO_TS) or an
    // image of the same name already in the save folder: only after the user
    // said so. Otherwise such a run fails and leaves them as they are.
    void setReplaceExisting(bool on) { m_replaceExisting = on; }
    bool replaceExisting() const { return m_replaceExisting; }
    // Also rescales the designer's pages.
    void setFilmRatioIndex(int aspect);
    int getFilmRatioIndex() const { return m_pixAspect; }
    // Takes the designer's aspect when it differs, then sets the DVD output
    // (aspect, norm, audio encoder 0).
    void setUsedAspect();
    CDiscora* getBurnerInstance() { return m_burner; }
    // Why the image was not written, in the system's words; empty when unknown.
    std::string isoFailureReason() const;
    COVDVDMuxerContext* getDVDMuxerContext() { return m_dvdMuxerContext; }

    // ---- the steps ----
    bool StartTask() override;
    void Execute(void* argument) override;
    bool needCreateMenu() override { return m_needCreateMenu; }
    void createMenu() override;
    int menuCount() override;
    const char* menuOutputFile(int i) override;
    IOVDecoderInterface* menuDecodeInterface(int i) override;
    COVMuxerContext* menuMuxerContext(int) override;
    int SlideshowCount() override;
    const char* SlideshowOutputFile(int i) override;
    COVMuxerContext* SlideshowMuxerContext(int) override;
    IOVDecoderInterface* SlideshowDecodeInterface(int i) override;
    bool needAutorDVDCreate() override { return m_isNeedBurnDVD; }
    void authorDVD() override;
    // Burning and imaging follow only an authoring that succeeded.
    bool needBurnDVD() override;
    void BurnDVD() override;
    bool needISO() override;
    void createISO() override;
    void subtitleMenu(int page) override;
    virtual void stopCreateISO();
    virtual void stopTask();

    void stopAuthoringDVD();
    void stopMakingBurn();

    // The page and title paths of the current run ("" without a run folder).
    std::string menuPath(int i) const;
    std::string titlePath(int i) const;
    // The page's multiplexed file, once subtitleMenu has made it.
    std::string menuInfoFile(int page) const;
    // The folder of the current run; "" between runs.
    std::string runFolder() const;
    // True once the current run's authoring reported success.
    bool authoringSucceeded() const { return m_authorSucceeded.load(); }

    // Procedures handed to the components; user is the task.
    static void dvdAuthorCallBack(unsigned int message, int percent, int64_t value, void* user);
    static void isoAuthorCallBack(PressoraAction action, int value, int64_t bytes, void* user);
    static void eraseNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user);
    static void burnNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user);
    static void listenerNotificationCallback(unsigned int code, int64_t a, int64_t b, void* user);

protected:
    void cancelRunningStep() override;

private:
    void authorEvent(unsigned int message, int percent, int64_t value);
    void failAuthoring(const char* why);
    // The folder the author writes VIDEO_TS and AUDIO_TS into; "" on failure.
    std::string prepareAuthorFolder();
    bool moveIntoSaveFolder(const std::string& staging);
    COVWriterHold m_stagingHold; // the staging folder's, while it lives
    std::string dvdFolder() const;
    void removeRunFolder();
    void releasePageClones();

    COVMenuControl* m_menuControl = nullptr;
    COVDVDMuxerContext* m_dvdMuxerContext = nullptr;
    CPressora* m_isoCreator = nullptr;
    CDiscora* m_burner = nullptr;
    COVSpumux* m_spumux = nullptr;
    int m_tvStandard = OV_NORM_NTSC;
    int m_pixAspect = OV_PIX_ASPECT_16X9;
    std::string m_isoName;
    std::string m_discName;
    std::map<int, std::string> m_menuInfoFiles;
    AuthorType m_authorType = OV_AUTHOR_BURN;
    QString m_savePath;
    int m_languageItem = 0;
    bool m_needCreateMenu = true;
    bool m_isNeedBurnDVD = true;
    bool m_authorDVDState = false;
    std::string m_menuPathBuffer;
    std::string m_slideshowPathBuffer;

    mutable std::mutex m_runLock; // the run folder and the multiplexed files
    std::mutex m_muxLock;         // one page's multiplex at a time
    // The task thread (pages, authoring) and a page's converter thread
    // (button geometry) never read the designer at the same time.
    std::mutex m_designerLock;
    std::unique_ptr<COVRunFolder> m_runFolder;
    // The clones the menu converters encode; they go after their converters.
    std::vector<std::unique_ptr<IOVDecoderInterface>> m_pageClones;
    std::atomic<bool> m_muxFailed{false};
    std::atomic<bool> m_authorSucceeded{false};
    // Folder output: the author's "complete" waits until the DVD is in place.
    std::atomic<bool> m_holdComplete{false};
    std::atomic<bool> m_replaceExisting{false};
};
