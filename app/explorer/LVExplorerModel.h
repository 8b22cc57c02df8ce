#pragma once
// The data side of the resource explorer: owns the resource library for the
// whole run, builds the built-in content once at creation (own categories,
// photo albums, playlists, samples, transitions, the hidden black picture,
// then the user's library file), and answers the category tree and the
// thumbnail list as their data source. One instance per run, main thread only.
//
// The library file is written by the library after every list change; changes
// made in place on a category or resource end with saveLibrary(), which also
// runs at quit. A failed write keeps the old file and reaches the delegate.
#include "CLVRcLibrary.h"
#include "LVAddResourceControl.h"
#include "LVFilingHold.h"
#include "OVImageListView.h"
#include "OVTreeListControl.h"

#include "OVCoreLib/COVFileManager.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <unordered_set>

class CAlbumeta;
class LVResolvedFolders;

// The explorer's groups: the tree's parent rows.
enum LVExplorerGroup {
    LV_GROUP_IPHOTO = 0,
    LV_GROUP_ITUNES = 1,
    LV_GROUP_EFFECT = 2,
    LV_GROUP_MYPRIVATE = 3,
};
class COVITunesReader;

// What the model tells the explorer controller; not owned by the model.
class EXplorerModeDelete {
public:
    virtual ~EXplorerModeDelete() = default;
    // Finished copies have entered the library: show the list again.
    virtual void EXplorerModeDelete_DisPalySourceView() = 0;
    // The library file at path could not be written (the old one stays).
    virtual void EXplorerModeDelete_LibrarySaveFailed(const std::string& /*path*/) {}
    // The library's file system lends no locks: runs take turns by a file (once a run).
    virtual void EXplorerModeDelete_LibraryWithoutLocks() {}
};

// Where an import run files its copies, taken on the main thread before the
// run starts so that the worker never reads the library.
struct LVImportTarget {
    enum Kind { None, MyPictures, MyMusic, UserCategory };
    Kind kind = None; // None: no category, or a read-only one
    std::string categoryID;
    int64_t count = 0; // resources in the category now: the first position
};

class LVExplorerModel : public QObject,
                        public OVTLC_DataSource,
                        public OVImageListView_DataSource,
                        public LVAddResourceDelegate {
    Q_OBJECT
public:
    // Builds everything (the start-up steps, in order).
    explicit LVExplorerModel(QObject* parent = nullptr);
    // Writes the library file when the resource folder is known.
    ~LVExplorerModel() override;

    void setDelegate(EXplorerModeDelete* delegate) { m_delegate = delegate; }
    EXplorerModeDelete* getDelegate() const { return m_delegate; }

    // The library held inside the model; never freed by callers.
    CLVRcLibrary* getRcLibrary() { return &m_library; }
    const std::string& getResourceDir() const { return m_resourceDir; }
    // Writes the library file now; false (old file kept, log line, delegate
    // told) when it cannot be written.
    bool saveLibrary();

    // Selection of a category as (group, position in the group).
    CLVResourceCategory* getSelectCategory() const;
    int64_t getSelectCategoryParentIndex() const { return m_selectCategoryParentIndex; }
    int64_t getSelectCategoryChildIndex() const { return m_selectCategoryChildIndex; }
    // False, and nothing changes, when the pair is already selected.
    bool setCategorySelect(int64_t parent, int64_t child);
    // The index-th resource of the selected category; null without one.
    CLVResource* getCurCategoryResource(int64_t index) const;

    // Extension tests, case ignored.
    const QStringList& getsupportPictrueType() const { return m_arrSupportPictrueType; }
    const QStringList& getSupportMusicType() const { return m_arrSupportMusicFileType; }
    static bool isObjectInArray(const QString& text, const QStringList& array);
    // 0 picture, 1 music, 5 neither.
    int getResourceType(const QString& path) const;
    // Type 0 pictures, 1 music; any other type is refused.
    bool isSuportFileType(const QString& extension, int resourceType) const;
    // Samples standing at the head of My Music (flag non-zero) or My Pictures.
    int getFixResourceCount(int flag) const;
    // The text after the last "/" (empty when there is none); the last component.
    static QString getNameForPath(const QString& path);
    static QString getFixNameForPath(const QString& path);

    // Built-in categories are known by state 0 and their localised name.
    static bool isMyPicturesCategory(const CLVResourceCategory* category);
    static bool isMyMusicCategory(const CLVResourceCategory* category);
    static bool isTransitionCategory(const CLVResourceCategory* category);

    // ---- import -------------------------------------------------------
    // The selected category as an import target. Main thread.
    LVImportTarget importTarget() const;
    // Whether a file may enter the target: 1 accepted, 0 refused (a failed
    // row), -1 not importable at all (missing file, no writable target, or
    // stop raised: no row). A picture must be whole (LVCheckPictureFile);
    // a JPEG or PNG is then known by its structure and header, other types
    // by a small decode. Reads nothing of the library, so import workers
    // call it, several at once. Any thread.
    // Every refusal keeps its reason for the row (takeRefusal).
    int validateImport(const QString& path, const LVImportTarget& target,
                       const std::atomic<bool>* stop = nullptr) const;
    // Why validateImport last refused path, in a few words for its row and
    // in a sentence for its tooltip; taken once (empty when none). Any thread.
    std::pair<QString, QString> takeRefusal(const QString& path) const;
    // Imports one file into the selected category. With no import sheet
    // showing the copy is made at once and the result is the new resource's
    // ID; while the sheet shows, the copy joins it and the result is null
    // (the resource arrives when the sheet closes). Null on refusal.
    const char* addResource(const QString& path);
    // Validates and starts the copy for position index of the selected
    // category (a main-thread import; workers validate on their own thread).
    bool InsertResource(const QString& path, int64_t index);
    // Imports a voice recording at once; its ID (also its name) or null.
    const char* addRecordSource(const QString& path);
    // ok: picks the destination in the resource folder and starts the copy
    // (through the sheet when it shows, else at once); the destination, or
    // empty when an immediate copy failed. !ok: a failed row for source; the
    // source. slotHeld: the caller took a copy slot of the sheet's gate.
    // A copy is written under a temporary name of this process
    // (COVFileManager::TempFileName) and takes the destination's name only
    // when filed, together with its entry (an immediate copy at once): a
    // quit before filing removes it, and a kill while filing leaves its name
    // listed (LVFilingHold) for the next start.
    QString copyFile(const QString& source, bool ok, std::optional<int64_t> position, bool slotHeld = false);
    void setCanClose(bool canClose);
    bool isShowAddResourceWindow() const;
    void showAddResourceWindow(QWidget* window);
    LVAddResourceControl* addResourceControl() const { return m_addResourceControl; }
    // Makes a user resource of a finished copy in the selected category
    // (position -1 appends); false when it cannot become one.
    bool addResourceForCopyEnd(const std::string& destination, int64_t index, const QString& name);
    // Removes the index-th resource of the selected category when it is a
    // user copy, with its file when that lies inside the resource folder.
    // Its file is deleted only when it is inside the resource folder and no
    // other entry names it ("./dup.jpg" and "dup.jpg" are one file).
    bool removeResourceByIndex(int64_t index);
    // The same for the resources at those positions of the selected
    // category (as they stand before any goes), in one change of the
    // library: its entries' files are indexed once and the places looked up
    // once, so k removals cost about k plus the library. How many went.
    size_t removeResourcesByIndex(const std::vector<int64_t>& indexes);

    // LVAddResourceDelegate
    std::pair<QString, QString> LVAddResourceDelegate_copySuccece_path(const std::string& destination,
                                                                       const QString& name,
                                                                       std::optional<int64_t> position,
                                                                       LVAddResourceControl* control) override;
    bool LVAddResourceDelegate_nameCopiesAside(LVAddResourceControl* control, std::function<void()> named) override;
    std::vector<LVUnfiledCopy> LVAddResourceDelegate_fileCopies(LVAddResourceControl* control) override;
    bool LVAddResourceDelegate_filingWaits(LVAddResourceControl*) override { return m_sheetFilingWaits; }
    bool LVAddResourceDelegate_filingBlocked(LVAddResourceControl*) override
    {
        return m_sheetFilingWaits && m_library.writeWaits();
    }
    void LVAddResourceDelegate_addComplete(LVAddResourceControl* control) override;

    // OVTLC_DataSource
    int64_t OVTLC_DataSource_getParentCount(OVTreeListControl* control) override;
    int64_t OVTLC_DataSource_getChildCountByParentIndex(int64_t p, OVTreeListControl* control) override;
    QString OVTLC_DataSource_getItemTitle(int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    QImage OVTLC_DataSource_getItemDrawImage(int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    bool OVTLC_DataSource_getItemIsSelect(int64_t p, int64_t c, int type, OVTreeListControl* control) override;
    bool OVTLC_DataSource_getItemHasDeleteBtn(int64_t p, int64_t c, int type, OVTreeListControl* control) override;

    // OVImageListView_DataSource. Pictures come from the thumbnail service at
    // the list's picture size: a placeholder until it calls back, then a
    // redraw of the list. No answer decodes a file.
    int64_t OVILV_DataSource_SourceCount(OVImageListView* view) override;
    QImage OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView* view) override;
    std::optional<QString> OVILV_DataSource_SourceTitleAtIndex(int64_t index, OVImageListView* view) override;
    std::optional<QString> OVILV_DataSource_SourceToolTipsAtIndex(int64_t index, OVImageListView* view) override;

    // The hidden black picture: 720 x 480, opaque black.
    static QImage createBlackImage();
    // A sheet's filing of at least this many copies names them on a worker
    // (each is a few looks and a rename in the folder), the window not
    // waiting; fewer are named at once.
    static constexpr size_t kNamingAsideFrom = 200;
    void setNamingAsideFrom(size_t copies, size_t enteredAtOnce = kEnteredAtOnce)
    {
        m_namingAsideFrom = copies;
        m_enteredAtOnce = std::max<size_t>(1, enteredAtOnce);
    }

private:
    // A copy to file: its temporary name (or, when not ours, the file
    // itself), the name wanted for it, its row's key, and how its entry is
    // made once it has its name (the entry; null: not taken).
    struct Filing {
        std::string copy, destination, row;
        bool ours = true;
        std::function<CLVResource*(const std::string& file)> enter;
    };
    // Files copies in one write of the library: the names ours take are
    // listed (LVFilingHold) before any is taken, then each is named and its
    // entry made. A copy that cannot be named or entered, and every one when
    // the library file cannot be written, is removed again (with its entry)
    // and comes back with why: the system's reason when the write failed.
    std::vector<LVUnfiledCopy> fileCopies(std::vector<Filing> copies);
    struct FilingState;
    // The part of a filing that touches only the folder (any thread): lists
    // and takes the names of ours. With stop set, the copies not yet named
    // are removed and fail.
    void nameCopies(std::vector<Filing>& copies, FilingState& state, const std::atomic<bool>* stop) const;
    // The rest, on the main thread: the entries, in one write.
    std::vector<LVUnfiledCopy> enterCopies(std::vector<Filing> copies, FilingState state);
    // Makes the entries of copies [from, end) (within a batch).
    void enterRange(std::vector<Filing>& copies, FilingState& state, size_t from, size_t end);
    // After the batch's write was handed over: what failed, the filing kept
    // while that write waits.
    std::vector<LVUnfiledCopy> enteredCopies(std::vector<Filing> copies, FilingState state, int writeFailures);
    // Removes a copy of ours that was never named; it fails.
    static void dropUnnamed(Filing& copy, FilingState& state);
    // Picks and lists the names of ours; those that cannot be listed fail.
    void listNames(std::vector<Filing>& copies, FilingState& state, const std::atomic<bool>* stop) const;
    // What the sheet recorded, taken for one filing.
    struct Recorded {
        std::map<std::string, std::pair<int64_t, QString>> copies;
        std::map<std::string, std::string> rows, unfiled;
        std::string categoryID; // the selected category when taken
    };
    Recorded takeRecorded();
    // Its filings in position order, their entries' IDs drawn; what of
    // unfiled they did not take stays there.
    std::vector<Filing> filingsOf(Recorded& recorded);
    // A sheet's filing named on a worker, until entered.
    struct Naming;
    std::unique_ptr<Naming> m_naming;
    size_t m_namingAsideFrom = kNamingAsideFrom;
    uint64_t m_namingRuns = 0;
    // Waits for the worker; enters what it named (the rest of it) and the
    // copies recorded meanwhile; what could not be filed.
    std::vector<LVUnfiledCopy> enterNamed();
    // Once named: their entries a part at a time, each pass of the window
    // doing kEnteredAtOnce; then named() (the sheet files, enterNamed).
    static constexpr size_t kEnteredAtOnce = 2000;
    size_t m_enteredAtOnce = kEnteredAtOnce;
    void enterSome(uint64_t run, const std::function<void()>& named);
    void startEntering(Naming& naming);
    // The write that was to hold the entered copies failed: they go again.
    void unfileAfterFailedWrite(std::vector<Filing>& copies, FilingState& state);
    // Removes the entered copies that are still the files this run wrote.
    static void removeFiledCopies(const std::vector<Filing>& copies, const FilingState& state);
    // Filings whose write waits for another run's lock, until it goes.
    struct WaitingFiling;
    using WaitingFilings = std::vector<std::unique_ptr<WaitingFiling>>;
    WaitingFilings m_waitingFilings;
    bool m_sheetFilingWaits = false; // the sheet's last filing waits
    uint64_t m_sheetFilingWrite = 0; // the write that carries it, until told
    // A waited write went or failed: the filings it carried are done or fail
    // (with the sheet's rows when the sheet's filing is among them).
    void filingsWritten(uint64_t write);
    void filingsFailed(uint64_t write);
    // The end of the waiting filings that write carried (they come first).
    WaitingFilings::iterator carriedBy(uint64_t write);
    // The first free name for destination ("(n)" before its name), not
    // among picked.
    static std::string freeName(const std::string& destination, const std::set<std::string>& picked);
    // Gives a copy its name, or the next free one when that was taken
    // meanwhile (listed first); the name, or empty (the copy removed, error
    // its errno).
    static std::string nameCopy(const std::string& temp, const std::string& name, const LVCopyMark& mark,
                                LVFilingHold& hold, std::set<std::string>& picked, int* error);
    // A free destination in the resource folder for a file of that name.
    QString pickDestination(const QString& name);
    // A temporary name of this run for a copy to destination, held.
    std::string unfiledCopyName(const QString& source, const QString& destination);
    // Copies source at once under such a name; empty when it cannot.
    std::string copyAtOnce(const QString& source, const QString& destination);
    // addResourceForCopyEnd, giving the new entry (null: none). named: the
    // filing has just given the copy its name (a file of ours, not looked at again).
    // into: the category (null: the selected one); id: drawn before (empty:
    // drawn now), another drawn when the library has it.
    CLVResource* enterCopy(const std::string& destination, int64_t index, const QString& name, bool named = false,
                           const CLVResourceCategory* into = nullptr, const std::string& id = {});
    // Files every recorded copy (in position order, in one write of the
    // library); the copies that could not be filed.
    std::vector<LVUnfiledCopy> fileRecordedCopies();
    void setDefaultData();
    void initCategory();
    void initDefaultImage();
    void loadFixityResource();
    const char* addFixityResiource(const QString& path, const char* id);
    void loadEffects();
    void loadIphotoCategory();
    void loadItunesCategory();
    void loadIphotoResource();
    bool loadIphotoResourceByCategory(CLVResourceCategory* category, int album);
    void loadItunesResource();
    bool loadItunesResourceByCategory(CLVResourceCategory* category);
    const char* addTempResource(const QString& path, CLVResourceCategory* category);
    void loadHideResource();
    CAlbumeta* iphotoReader();
    COVITunesReader* itunesReader();
    void librarySaveFailed(const std::string& path);
    int m_writeFailures = 0; // library writes that failed in this run
    // Before resource leaves the library: its file goes with the write, when
    // it lies inside the resource folder (root, resolved); the write keeps
    // it when an entry it leaves names it.
    void removeFileWith(const CLVResource* resource, LVResolvedFolders& folders, const std::string& root);
    QImage listPicture(CLVResource* resource, OVImageListView* view);
    static int listPictureSize(OVImageListView* view);
    static bool nearVisible(OVImageListView* view, int64_t index);

    QStringList m_arrSupportPictrueType;
    QStringList m_arrSupportMusicFileType;
    CLVRcLibrary m_library;
    QImage m_defaultMusicImage;
    std::string m_resourceDir;
    CAlbumeta* m_iphotoReader = nullptr;
    COVITunesReader* m_itunesReader = nullptr;
    QStringList m_parentItemArray;
    int64_t m_selectCategoryParentIndex = -1;
    int64_t m_selectCategoryChildIndex = -1;
    QHash<QString, QImage> m_defautlImage;
    EXplorerModeDelete* m_delegate = nullptr;
    int m_fixMusicCount = 0;
    int m_fixPictureCount = 0;
    std::unordered_set<std::string> m_pendingPictures;
    LVAddResourceControl* m_addResourceControl = nullptr; // owned (child)
    // Finished copies waiting for the sheet to close: destination ->
    // (position, -1 appends; display name).
    std::map<std::string, std::pair<int64_t, QString>> m_addResourceDic;
    // The destination each recorded copy's row copied to (its key there).
    std::map<std::string, std::string> m_rowOfCopy;
    // Destinations handed to the sheet in this run, so two sources of one
    // name never get the same one.
    std::unordered_set<std::string> m_reservedDestinations;
    // Copies the sheet writes, by their temporary name -> their destination,
    // until filed; those left when the model goes are removed.
    std::map<std::string, std::string> m_unfiledCopies;
    // Held while copies wait unfiled in the resource folder, so no start of
    // another run takes them for a gone writer's.
    std::unique_ptr<COVFileManager::FolderHold> m_copiesHold;
    void holdCopies();
    void releaseCopiesHold();
    // Refused files' reasons (path -> words, sentence), set by the workers.
    void noteRefusal(const QString& path, const QString& words, const QString& sentence) const;
    mutable std::mutex m_refusalMutex;
    mutable std::map<QString, std::pair<QString, QString>> m_refusals;
};
