// Importing: the copier, the progress sheet with its gate, the import runs,
// the model's import operations and the removal of user copies.
#include "ExplorerFakes.h"
#include "ExplorerTestSupport.h"
#include "HostileMatroska.h"
#include "LVExplorerControl.h"
#include "LVExplorerModel.h"
#include "LVFilingHold.h"
#include "LVLibraryLock.h"
#include "LVLibraryWriter.h"
#include "LVImportRun.h"
#include "CorruptJpegRows.h"
#include "DamagedPictures.h"
#include "FFmpegJpegRows.h"
#include "FolderListing.h"
#include "HuffmanTableRows.h"
#include "LargePhotos.h"
#include "ModelTestSupport.h"
#include "FailingWrite.h"
#include "ProgramRun.h"
#include "RefusingOpen.h"
#include "RefusingRename.h"
#include "SelfProcess.h"
#include "StopAtRename.h"
#include "WaitOnProgress.h"
#include "testing/OVReadFault.h"

#include "CLVPictrueRcContext.h"
#include "LVResourceSupport.h"
#include "OVFileCopy.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVUITestSupport.h"

#include <OVUI/OVClock.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using explorertest::ExplorerWorld;
using explorertest::waitUntil;
namespace fs = std::filesystem;

namespace {

// CPU time of every thread but this one: the import's workers moving.
uintmax_t otherThreadsCpuMs()
{
    const auto ms = [](const rusage& u) {
        return uintmax_t(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
               uintmax_t(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
    };
    rusage all{}, self{};
    ::getrusage(RUSAGE_SELF, &all);
    ::getrusage(RUSAGE_THREAD, &self);
    const uintmax_t a = ms(all), t = ms(self);
    return a > t ? a - t : 0;
}

struct Report {
    int code;
    float fraction;
    intptr_t param;
};

struct Recorder : OVFileCopyDelegate {
    void copyBytes_completePer_paragram(int code, float fraction, intptr_t param) override
    {
        reports.push_back({code, fraction, param});
    }
    bool ended() const { return !reports.empty() && reports.back().code == OVFileCopy::kEnded; }
    std::vector<Report> reports;
};

using zido::test::FullDisk;

std::vector<std::string> names(CLVRcLibrary* library, const char* category)
{
    std::vector<std::string> out;
    for (int i = 0; i < library->getResourceCountByCategoryID(category); ++i)
        out.push_back(library->getResourceByIndexForCategory(i, category)->getContext()->getName());
    return out;
}

std::vector<std::string> paths(CLVRcLibrary* library, const char* category)
{
    std::vector<std::string> out;
    for (int i = 0; i < library->getResourceCountByCategoryID(category); ++i)
        out.push_back(library->getResourceByIndexForCategory(i, category)->getContext()->getPath());
    return out;
}

void addUserCategory(LVExplorerModel& model, const char* id, const char* name)
{
    CLVResourceCategory category(LV_STATE_USER);
    category.setID(id);
    category.setName(name);
    category.setGroupIndex(3);
    model.getRcLibrary()->addCategory(&category);
    model.getRcLibrary()->waitForWrites(); // the folder as the tests then see it
}

// Selects the user category with that ID.
void selectCategory(LVExplorerModel& model, const char* id)
{
    CLVRcLibrary* library = model.getRcLibrary();
    for (int g = 0; g < 4; ++g)
        for (int c = 0; c < library->getCategoryCountByGroup(g); ++c)
            if (std::string(library->getCategoryByIndex_group(c, g)->getID()) == id) {
                model.setCategorySelect(g, c);
                return;
            }
    FAIL() << "no category " << id;
}

// A run through the worker, to its end (copies done, sheet allowed to close).
void runImport(LVExplorerModel& model, QObject* context, const QStringList& files, int64_t first,
               std::vector<int64_t>* accepted = nullptr)
{
    model.showAddResourceWindow(nullptr);
    LVImportRun run(&model, context, files, first, [accepted](int64_t p) {
        if (accepted)
            accepted->push_back(p);
    }, {});
    run.start();
    // A large photo's read-through takes a loaded machine well past any fixed
    // total: wait while the workers keep working, fail once they stall.
    ASSERT_TRUE(zido::test::waitOnProgress(
        [&] { return run.isDone() && model.addResourceControl()->getIsComplete(); }, otherThreadsCpuMs,
        std::chrono::seconds(60), [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }));
    ovtest::processEvents();
}

// Holds every copy until the test releases it.
class HoldingCopy : public OVFileCopy {
public:
    bool copyFile(const std::string& source, const std::string& destination, intptr_t param) override
    {
        held.push_back({source, destination, param});
        return true;
    }
    void releaseAll()
    {
        for (const auto& h : held) {
            fs::copy_file(h.source, h.destination);
            report(kEnded, 1.0f, h.param);
        }
        held.clear();
    }
    struct Held {
        std::string source, destination;
        intptr_t param;
    };
    std::vector<Held> held;
};

// Copies the first `whole` files and leaves every later one half written,
// never ending: an import stopped half way.
class HalfwayCopy : public OVFileCopy {
public:
    explicit HalfwayCopy(int whole)
        : m_whole(whole)
    {
    }
    bool copyFile(const std::string& source, const std::string& destination, intptr_t param) override
    {
        if (m_whole-- > 0)
            return OVFileCopy::copyFile(source, destination, param);
        const std::string bytes = zido::test::readFile(source);
        if (!zido::test::writeFile(destination, bytes.substr(0, bytes.size() / 2)))
            return false;
        ++halfWritten;
        return true;
    }
    int halfWritten = 0;

private:
    int m_whole;
};

// Counts the library's failed writes the user is told of.
struct SaveFailuresCounted : EXplorerModeDelete {
    void EXplorerModeDelete_DisPalySourceView() override {}
    void EXplorerModeDelete_LibrarySaveFailed(const std::string&) override { ++told; }
    int told = 0;
};

// The resource folder's entries, hidden ones (temporary copies) apart; the
// library file's lock, which stays for good, is neither.
struct FolderNames {
    std::set<std::string> shown, hidden;
};
FolderNames folderNames(const std::string& folder)
{
    FolderNames out;
    for (const auto& entry : zido::test::listFolder(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == ".lvResourceConfig.xml.lock")
            continue;
        (name[0] == '.' ? out.hidden : out.shown).insert(name);
    }
    return out;
}

int rowsIn(LVAddResourceControl* sheet, LVAddResourceControl::RowState state)
{
    int n = 0;
    for (int i = 0; i < sheet->rowCount(); ++i)
        n += sheet->rowState(i) == state;
    return n;
}

// Rows with the mark of done: the library file holds their entries.
int successfulRows(LVAddResourceControl* sheet)
{
    return rowsIn(sheet, LVAddResourceControl::RowState::Success);
}

// Rows whose copy is made, not yet filed.
int copiedRows(LVAddResourceControl* sheet)
{
    return rowsIn(sheet, LVAddResourceControl::RowState::Copied);
}

// Eight photos to import, in order.
QStringList eightPhotos(const std::string& folder)
{
    fs::create_directories(folder);
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << QString::fromStdString(
            explorertest::writePicture(folder, "photo" + std::to_string(i) + ".jpg", 64, 48, 0x204060 + i));
    return files;
}

// The user category Trip ("9"), selected, holding kept.jpg filed at once.
void fileKeptPhoto(LVExplorerModel& model, const ExplorerWorld& world)
{
    addUserCategory(model, "9", "Trip");
    selectCategory(model, "9");
    ASSERT_NE(model.addResource(
                  QString::fromStdString(explorertest::writePicture(world.scratch(), "kept.jpg", 8, 8, 0x123456))),
              nullptr);
    model.getRcLibrary()->waitForWrites();
}

// The child side of ImportKilledMidCopy: it imports the photos of
// $ZIDO_IMPORT_CHILD_FILES into the library of the parent's world, stops
// half way, writes $ZIDO_IMPORT_CHILD_READY and waits to be killed.
TEST(ImportChild, DISABLED_ImportsUntilKilled)
{
    const char* ready = std::getenv("ZIDO_IMPORT_CHILD_READY");
    const char* files = std::getenv("ZIDO_IMPORT_CHILD_FILES");
    ASSERT_TRUE(ready && files);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZIDORAZI_RESOURCES"})
        ::setenv(name, std::getenv((std::string("ZIDO_IMPORT_CHILD_") + name).c_str()), 1);
    LVExplorerModel model;
    selectCategory(model, "9");
    auto copier = std::make_unique<HalfwayCopy>(4);
    HalfwayCopy* halfway = copier.get();
    model.addResourceControl()->setFileCopy(std::move(copier));
    model.showAddResourceWindow(nullptr);
    QStringList photos;
    for (const auto& entry : zido::test::listFolder(files))
        photos << QString::fromStdString(entry.path().string());
    photos.sort();
    QObject context;
    LVImportRun run(&model, &context, photos, 1, {}, {});
    run.start();
    ASSERT_TRUE(waitUntil([&] { return copiedRows(model.addResourceControl()) == 4 && halfway->halfWritten == 4; },
                          60000));
    ASSERT_EQ(successfulRows(model.addResourceControl()), 0) << "a row says done before the library holds it";
    ASSERT_TRUE(zido::test::writeFile(ready, "half way"));
    for (;;)
        ::pause();
}

// A child process's model with its import sheet, the category Trip
// selected. A child that fails before it has said it is ready says so at its
// end, before its model's end, which would wait for the lock the parent
// holds or for a stopped write.
struct ChildSheet {
    ChildSheet()
    {
        selectCategory(model, "9");
        sheet = model.addResourceControl();
    }
    ~ChildSheet()
    {
        if (const char* ready = std::getenv("ZIDO_FILING_READY"); ready && !fs::exists(ready))
            zido::test::writeFile(ready, "failed");
    }
    LVExplorerModel model;
    FakeMainControl main{&model};
    LVExplorerControl control{&main};
    LVAddResourceControl* sheet = nullptr;
};

// How the child of AFilingWhoseLibraryWriteFails... ends when it is stopped
// between the naming of the copies and the write of the library.
constexpr int kStoppedWhileFiling = 77;

// The child side of AFilingWhoseLibraryWriteFailsLeavesNoCopyUnderAFinalName:
// with the explorer's model and controller on the parent's folders, it
// imports the photos of $ZIDO_FILING_FILES into Trip under the fault of
// $ZIDO_FILING_FAULT, held for the whole run and its quit: a file-size
// limit of $ZIDO_FILING_LIMIT bytes (SIGXFSZ ignored, as the application
// does), a full disk at the library's writer, or a stop at the rename that
// would put the library file in place.
TEST(FilingChild, DISABLED_FilesUnderAFault)
{
    zido::test::adoptParentFolders();
    ::setenv("ZIDORAZI_RESOURCES", std::getenv("ZIDO_FILING_RESOURCES"), 1);
    const std::string fault = std::getenv("ZIDO_FILING_FAULT");
    QStringList photos;
    for (const auto& entry : zido::test::listFolder(std::getenv("ZIDO_FILING_FILES")))
        photos << QString::fromStdString(entry.path().string());
    photos.sort();
    char support[1024];
    ASSERT_TRUE(COVFileManager::GetApplicationSupportPath(support, sizeof support));
    const std::string library = std::string(support) + "/Vozuvad Zidorazi/Resource/lvResourceConfig.xml";
    std::optional<FullDisk> limit;
    std::optional<zido::test::FailingWrite> full;
    std::optional<zido::test::StopAtRename> stop;
    if (fault == "size limit")
        limit.emplace(std::stoul(std::getenv("ZIDO_FILING_LIMIT")));
    else if (fault == "full disk")
        full.emplace("lvResourceConfig.xml.zidotmp-", ENOSPC);
    else if (fault == "stop")
        stop.emplace(library, kStoppedWhileFiling);
    const std::string fileBefore = zido::test::readFile(library);
    ChildSheet child;
    LVExplorerModel& model = child.model;
    LVAddResourceControl* sheet = child.sheet;
    LVExplorerControl& control = child.control;
    QObject context;
    runImport(model, &context, photos, 1);
    ASSERT_TRUE(waitUntil([&] { return !sheet->closeButton()->isHidden() || !sheet->isShow(); }));
    ASSERT_NE(fault, "stop") << "the filing went on past the library's write";
    const auto isDamaged = [&](int row) { return sheet->table()->item(row, 0)->text().startsWith("damaged"); };
    int whole = 0;
    for (const QString& photo : photos)
        whole += !QFileInfo(photo).fileName().startsWith("damaged");
    if (fault.rfind("lock held", 0) == 0) {
        // Filed, its write waiting for the parent's lock: the sheet stays,
        // every filed row waits (none says done) and Close is offered; a
        // damaged photo's row stays failed. With a failed row the sheet
        // files on Close, as the user presses it.
        if (whole < photos.size()) {
            ASSERT_FALSE(model.getRcLibrary()->writePending());
            sheet->closeButton()->click();
        }
        ASSERT_TRUE(model.getRcLibrary()->writePending());
        // The writer meets the parent's lock: the rows then say they wait.
        ASSERT_TRUE(waitUntil([&] { return !sheet->waitText()->isHidden() || !sheet->isShow(); }));
        ASSERT_TRUE(sheet->isShow()) << "the sheet closed before the library file held the copies";
        ASSERT_EQ(sheet->rowCount(), photos.size());
        const QString waits = QString::fromUtf8(OVLocalizedString("LV_E_TP_LIBRARY_WRITE_WAITS"));
        for (int row = 0; row < sheet->rowCount(); ++row) {
            SCOPED_TRACE(row);
            if (isDamaged(row)) {
                EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed);
                continue;
            }
            EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Waiting);
            EXPECT_EQ(sheet->rowWhy(row), QStringLiteral("Waiting"));
            EXPECT_EQ(sheet->table()->item(row, 1)->data(LVAddResourceControl::kWhyRole).toString(), "Waiting");
            EXPECT_EQ(sheet->table()->item(row, 1)->toolTip(), waits);
        }
        // The sentence, whole, under the list.
        EXPECT_FALSE(sheet->waitText()->isHidden());
        EXPECT_EQ(sheet->waitText()->text(), waits);
        EXPECT_EQ(successfulRows(sheet), 0);
        EXPECT_FALSE(sheet->closeButton()->isHidden());
        EXPECT_TRUE(zido::test::readFile(library) == fileBefore) << "the library file changed while its lock was held";
    }
    if (fault == "lock held") {
        // Killed there.
        ASSERT_TRUE(zido::test::writeFile(std::getenv("ZIDO_FILING_READY"), "waiting"));
        for (;;)
            ::pause();
    }
    if (fault == "lock held, then let go" || fault == "lock held, closed, then let go") {
        // Closing leaves the write to go when it can.
        const bool closed = fault == "lock held, closed, then let go";
        if (closed) {
            sheet->closeButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
        }
        ASSERT_TRUE(zido::test::writeFile(std::getenv("ZIDO_FILING_READY"), "waiting"));
        // The rows say done only once the file holds the entries.
        ASSERT_TRUE(waitUntil(
            [&] { return closed ? !model.getRcLibrary()->writePending() : successfulRows(sheet) == whole; },
            120000));
        if (!closed) {
            EXPECT_TRUE(sheet->waitText()->isHidden()) << "the sheet still says the rows wait";
        }
        const std::string written = zido::test::readFile(library);
        for (const QString& photo : photos)
            EXPECT_EQ(written.find(QFileInfo(photo).fileName().toStdString()) != std::string::npos,
                      !QFileInfo(photo).fileName().startsWith("damaged"))
                << photo.toStdString();
        if (whole < photos.size() && !closed) {
            // A failed row keeps the sheet for Close.
            EXPECT_EQ(sheet->errorCount(), photos.size() - whole);
            ASSERT_TRUE(sheet->isShow());
            ASSERT_FALSE(sheet->closeButton()->isHidden());
            sheet->closeButton()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); })) << "the sheet stayed after the write went";
        EXPECT_EQ(names(model.getRcLibrary(), "9").size(), 1 + size_t(whole));
        EXPECT_EQ(control.currentAlert(), nullptr);
        return;
    }
    if (fault == "lock held, then a quit") {
        // Filed, its write waiting for the parent's lock: the quit keeps it aside.
        ASSERT_TRUE(model.getRcLibrary()->writePending());
        return;
    }
    if (fault == "lock held, then a full disk") {
        // Then failing when it goes: the waiting rows fail with the system's reason.
        full.emplace("lvResourceConfig.xml.zidotmp-", ENOSPC);
        ASSERT_TRUE(zido::test::writeFile(std::getenv("ZIDO_FILING_READY"), "waiting"));
        ASSERT_TRUE(waitUntil([&] { return !model.getRcLibrary()->writePending(); }, 120000));
        ASSERT_TRUE(waitUntil([&] { return names(model.getRcLibrary(), "9").size() == 1; }));
        EXPECT_EQ(names(model.getRcLibrary(), "9"), std::vector<std::string>{"kept.jpg"});
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        ASSERT_TRUE(waitUntil([&] { return sheet->errorCount() == photos.size(); }));
        ASSERT_TRUE(sheet->isShow());
        EXPECT_EQ(successfulRows(sheet), 0);
        for (int row = 0; row < sheet->rowCount(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed);
            EXPECT_EQ(sheet->rowWhy(row), reason);
            EXPECT_TRUE(sheet->table()->item(row, 1)->toolTip().contains(reason));
        }
        EXPECT_FALSE(sheet->closeButton()->isHidden());
        ASSERT_TRUE(waitUntil([&] { return control.currentAlert() != nullptr; }));
        EXPECT_TRUE(control.currentAlert()->text().contains(reason));
        return;
    }

    // No row says done: each fails with the system's reason, the sheet stays.
    const QString reason = QString::fromLocal8Bit(std::strerror(fault == "size limit" ? EFBIG : ENOSPC));
    ASSERT_TRUE(sheet->isShow()) << "the sheet closed as if every copy were filed";
    ASSERT_EQ(sheet->rowCount(), photos.size());
    EXPECT_EQ(successfulRows(sheet), 0);
    for (int row = 0; row < sheet->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed);
        EXPECT_EQ(sheet->rowWhy(row), reason);
        EXPECT_TRUE(sheet->table()->item(row, 1)->toolTip().contains(reason));
    }
    EXPECT_EQ(sheet->errorInfoText()->text(), QStringLiteral(" %1 items failed to be imported!").arg(photos.size()));
    EXPECT_EQ(names(model.getRcLibrary(), "9"), std::vector<std::string>{"kept.jpg"});
    // The alert names that reason too, and a full disk only when it is one.
    ASSERT_TRUE(waitUntil([&] { return control.currentAlert() != nullptr; }));
    const QString alert = control.currentAlert()->text();
    EXPECT_TRUE(alert.contains(reason)) << alert.toStdString();
    EXPECT_FALSE(alert.contains(QStringLiteral("free space"))) << alert.toStdString();
}

// The hidden lists of copies being filed in the resource folder.
int filingLists(const std::string& folder)
{
    const FolderNames names = folderNames(folder);
    return int(std::count_if(names.hidden.begin(), names.hidden.end(),
                             [](const std::string& name) { return name.rfind(".zidorazi-filing-", 0) == 0; }));
}

std::vector<std::string> rowNames(LVAddResourceControl* sheet, LVAddResourceControl::RowState state)
{
    std::vector<std::string> out;
    for (int i = 0; i < sheet->rowCount(); ++i)
        if (sheet->rowState(i) == state)
            out.push_back(sheet->table()->item(i, 0)->text().toStdString());
    return out;
}

// Library writes that got the lock in this process; from the second on they
// stay there, holding it (the process is killed meanwhile).
std::atomic<int> g_writesLocked{0};

// The child side of TwoFilingsWaitingForAnotherRunsLock...: while the parent
// holds the lock it imports the photos of $ZIDO_FILING_FILES (closing that
// sheet, its write left waiting) and then those of $ZIDO_FILING_FILES2, and
// writes $ZIDO_FILING_READY. Once the parent lets go, the first write goes
// and the second stops with the lock; then it writes $ZIDO_FILING_PAUSED
// ("paused" or "failed", then the names of the rows that show done) and
// waits to be killed.
TEST(FilingChild, DISABLED_FilesTwiceWhileAnotherRunHoldsTheLock)
{
    zido::test::adoptParentFolders();
    ::setenv("ZIDORAZI_RESOURCES", std::getenv("ZIDO_FILING_RESOURCES"), 1);
    const auto photosIn = [](const char* variable) {
        QStringList photos;
        for (const auto& entry : zido::test::listFolder(std::getenv(variable)))
            photos << QString::fromStdString(entry.path().string());
        photos.sort();
        return photos;
    };
    LVLibraryWriter::setLockedHook([] {
        if (++g_writesLocked >= 2)
            for (;;)
                ::pause();
    });
    char support[1024];
    ASSERT_TRUE(COVFileManager::GetApplicationSupportPath(support, sizeof support));
    const std::string res = std::string(support) + "/Vozuvad Zidorazi/Resource";
    ChildSheet child;
    LVExplorerModel& model = child.model;
    LVAddResourceControl* sheet = child.sheet;

    QObject first, second;
    runImport(model, &first, photosIn("ZIDO_FILING_FILES"), 1);
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible(); }));
    ASSERT_TRUE(model.getRcLibrary()->writePending());
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    runImport(model, &second, photosIn("ZIDO_FILING_FILES2"), 3);
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible(); }));
    ASSERT_EQ(rowNames(sheet, LVAddResourceControl::RowState::Waiting).size(), 2u);
    ASSERT_EQ(filingLists(res), 2);
    ASSERT_TRUE(zido::test::writeFile(std::getenv("ZIDO_FILING_READY"), "waiting"));

    // The first write went, the second holds the lock: only the first
    // filing is done, the second's rows wait and its list stays.
    EXPECT_TRUE(waitUntil([&] { return g_writesLocked >= 2 && filingLists(res) < 2; }, 120000));
    ovtest::processEvents();
    EXPECT_TRUE(sheet->isShow()) << "the sheet closed before the library file held its photos";
    EXPECT_EQ(rowNames(sheet, LVAddResourceControl::RowState::Waiting).size(), 2u);
    EXPECT_EQ(filingLists(res), 1);
    const std::string library = zido::test::readFile(res + "/lvResourceConfig.xml");
    EXPECT_NE(library.find("first0.jpg"), std::string::npos);
    EXPECT_EQ(library.find("second0.jpg"), std::string::npos);
    std::string report = ::testing::Test::HasFailure() ? "failed\n" : "paused\n";
    for (const std::string& name : rowNames(sheet, LVAddResourceControl::RowState::Success))
        report += name + "\n";
    // Whole or not there: the parent reads it as soon as it exists.
    const std::string paused = std::getenv("ZIDO_FILING_PAUSED");
    ASSERT_TRUE(zido::test::writeFile(paused + ".part", report));
    ASSERT_EQ(::rename((paused + ".part").c_str(), paused.c_str()), 0);
    for (;;)
        ::pause();
}

} // namespace

// ---- the copier ---------------------------------------------------------------

// The sample library with the user category "9" (Trip) selected: where imports go.
class TripCategory : public ::testing::Test {
protected:
    TripCategory()
    {
        world.writeSampleList({}, {});
        addUserCategory(model, "9", "Trip");
        selectCategory(model, "9");
    }
    ExplorerWorld world;
    LVExplorerModel model;
};
using AddResourceSheet = TripCategory;
using ImportIntoTrip = TripCategory;

// The sheet's filing with its copies named at once, and on a worker as a
// filing of thousands is: the rows, the library and the folder end alike.
class FilingEitherWay : public TripCategory, public ::testing::WithParamInterface<bool> {
protected:
    FilingEitherWay()
    {
        if (GetParam())
            model.setNamingAsideFrom(1);
    }
};
INSTANTIATE_TEST_SUITE_P(Naming, FilingEitherWay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Aside" : "AtOnce"; });

TEST(OVFileCopy, CopiesReportOnTheMainThreadAndNeverLeaveAPartialFile)
{
    ExplorerWorld world;
    const std::string dir = world.scratch();
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    ASSERT_TRUE(zido::test::writeFile(dir + "/big.bin", big));
    ASSERT_TRUE(zido::test::writeFile(dir + "/empty.bin", ""));
    fs::create_directories(dir + "/into");

    struct Case {
        const char* what;
        std::string source, destination, landed;
        bool started;
        float end;
    };
    const Case cases[] = {
        {"3 MiB file", dir + "/big.bin", dir + "/big copy.bin", dir + "/big copy.bin", true, 1.0f},
        {"zero bytes", dir + "/empty.bin", dir + "/empty copy.bin", dir + "/empty copy.bin", true, 1.0f},
        {"into a folder", dir + "/big.bin", dir + "/into", dir + "/into/big.bin", true, 1.0f},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        OVFileCopy copier;
        copier.setDelgate(&recorder);
        ASSERT_TRUE(copier.copyFile(c.source, c.destination, 7)) << c.what;
        EXPECT_TRUE(recorder.reports.empty()) << c.what; // reports come later, on the main loop
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); })) << c.what;
        ASSERT_GE(recorder.reports.size(), 2u);
        EXPECT_EQ(recorder.reports.front().code, OVFileCopy::kStarted) << c.what;
        EXPECT_EQ(recorder.reports.front().fraction, 0.0f);
        float last = 0;
        for (size_t i = 1; i + 1 < recorder.reports.size(); ++i) {
            EXPECT_EQ(recorder.reports[i].code, OVFileCopy::kRunning);
            EXPECT_FALSE(std::isnan(recorder.reports[i].fraction));
            EXPECT_GE(recorder.reports[i].fraction, last);
            EXPECT_LE(recorder.reports[i].fraction, 1.0f);
            last = recorder.reports[i].fraction;
        }
        EXPECT_EQ(recorder.reports.back().fraction, c.end) << c.what;
        for (const Report& r : recorder.reports)
            EXPECT_EQ(r.param, 7);
        EXPECT_EQ(zido::test::readFile(c.landed), zido::test::readFile(c.source)) << c.what;
    }
}

TEST(OVFileCopy, StartFailuresAreReportedBeforeTheCallReturns)
{
    ExplorerWorld world;
    const std::string dir = world.scratch();
    ASSERT_TRUE(zido::test::writeFile(dir + "/a.bin", "new"));
    ASSERT_TRUE(zido::test::writeFile(dir + "/taken.bin", "old"));
    Recorder recorder;
    OVFileCopy copier;
    copier.setDelgate(&recorder);

    // Missing arguments: false and no report.
    EXPECT_FALSE(copier.copyFile("", dir + "/x", 1));
    EXPECT_FALSE(copier.copyFile(dir + "/a.bin", "", 1));
    EXPECT_TRUE(recorder.reports.empty());

    // An unreadable source and a taken destination end at once, and the file
    // that was there stays as it was.
    EXPECT_FALSE(copier.copyFile(dir + "/nowhere.bin", dir + "/y.bin", 2));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].code, OVFileCopy::kEnded);
    EXPECT_EQ(recorder.reports[0].fraction, -1.0f);
    EXPECT_FALSE(copier.copyFile(dir + "/a.bin", dir + "/taken.bin", 3));
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[1].fraction, -1.0f);
    EXPECT_EQ(zido::test::readFile(dir + "/taken.bin"), "old");
}

TEST(OVFileCopy, AFullDiskMidCopyEndsInFailureWithoutAPartialFile)
{
    ExplorerWorld world;
    const std::string dir = world.scratch();
    ASSERT_TRUE(zido::test::writeFile(dir + "/big.bin", std::string(3 * 1024 * 1024, 'x')));
    Recorder recorder;
    OVFileCopy copier;
    copier.setDelgate(&recorder);
    {
        FullDisk full(1024 * 1024);
        ASSERT_TRUE(copier.copyFile(dir + "/big.bin", dir + "/out.bin", 5));
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    }
    EXPECT_EQ(recorder.reports.back().fraction, -1.0f);
    EXPECT_FALSE(fs::exists(dir + "/out.bin"));

    // Immediate copies clean up the same way.
    {
        FullDisk full(1024 * 1024);
        EXPECT_FALSE(OVFileCopy::copyNow(dir + "/big.bin", dir + "/now.bin"));
    }
    EXPECT_FALSE(fs::exists(dir + "/now.bin"));
}

// ---- runs through the sheet --------------------------------------------------

TEST_P(FilingEitherWay, RunsShowFailuresAndFileTheCopiesInOrderWhenClosed)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();

    QStringList ten;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        if (i == 4)
            zido::test::writeFile(world.scratch() + "/" + name, "not a picture");
        else
            explorertest::writePicture(world.scratch(), name, 20, 10, 0x808080 + i);
        ten << QString::fromStdString(world.scratch() + "/" + name);
    }
    std::vector<int64_t> accepted;
    runImport(model, &context, ten, 0, &accepted);
    EXPECT_EQ(accepted, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(sheet->isShow());
    EXPECT_EQ(sheet->errorInfoText()->text(), " 1 item failed to be imported!");
    EXPECT_FALSE(sheet->closeButton()->isHidden());
    EXPECT_EQ(sheet->rowState(4), LVAddResourceControl::RowState::Failed);
    EXPECT_EQ(sheet->rowState(3), LVAddResourceControl::RowState::Copied);
    EXPECT_EQ(sheet->rowProgress(3), 100);
    ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-one-failed");
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 0);
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"p0.png", "p1.png", "p2.png", "p3.png",
                                                                          "p5.png", "p6.png", "p7.png", "p8.png",
                                                                          "p9.png"}));

    // Two refused: the plural line.
    QStringList two{ten[4], QString::fromStdString(world.scratch() + "/missing.png"), ten[0], ten[4]};
    runImport(model, &context, two, 9);
    EXPECT_EQ(sheet->errorInfoText()->text(), " 2 items failed to be imported!");
    EXPECT_EQ(sheet->rowCount(), 3); // the missing file makes no row
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 10);

    // All refused: closing adds nothing.
    runImport(model, &context, {ten[4], ten[4]}, 10);
    EXPECT_FALSE(sheet->closeButton()->isHidden());
    sheet->closeWindow();
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 10);

    // A second model built on the folder sees the library as it now is.
    model.getRcLibrary()->waitForWrites();
    LVExplorerModel second;
    EXPECT_EQ(second.getRcLibrary()->getResourceCountByCategoryID("9"), 10);
}

// A folder that can name no copy without replacing (neither the no-replace
// rename nor a hard link works, as on some FUSE or VM shares): every row
// fails and says why, none says Success, nothing is filed and no copy is
// left. The same import into a folder that can is filed whole.
TEST_F(AddResourceSheet, CopiesThatCannotBeFiledAreFailedRowsThatSaySo)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    const QStringList photos = eightPhotos(world.scratch() + "/in");
    const FolderNames before = folderNames(world.resourceDir());
    {
        zido::test::RefusingRename refusing(world.resourceDir());
        runImport(model, &context, photos, 0);
        ASSERT_EQ(sheet->rowCount(), 8);
        EXPECT_EQ(successfulRows(sheet), 0);
        for (int i = 0; i < sheet->rowCount(); ++i) {
            EXPECT_EQ(sheet->rowState(i), LVAddResourceControl::RowState::Failed) << i;
            EXPECT_EQ(sheet->rowWhy(i), QStringLiteral("Cannot be filed")) << i;
            EXPECT_NE(sheet->rowProgress(i), 100) << i;
        }
        EXPECT_EQ(sheet->errorInfoText()->text(), " 8 items failed to be imported!");
        EXPECT_FALSE(sheet->closeButton()->isHidden());
        ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-cannot-file");
        sheet->closeButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    }
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 0);
    const FolderNames after = folderNames(world.resourceDir());
    EXPECT_EQ(after.shown, before.shown);
    EXPECT_EQ(after.hidden, before.hidden);

    runImport(model, &context, photos, 0);
    EXPECT_EQ(copiedRows(sheet), 8);
    sheet->closeWindow();
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 8);
}

// Rows that fail say why in the system's words, and no row keeps ✓ for a
// copy that never reached the library: the copies fail under a file-size
// limit or into a file standing where the resource folder should be, or
// copy fine and then the folder refuses their final names as the sheet
// closes (a folder made immutable meanwhile). Then the sheet stays with its
// rows failed and Close, nothing is filed and no copy is left behind.
TEST_P(FilingEitherWay, RowsThatFailSayWhyAndNoneSaysDoneForACopyNotFiled)
{
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::string in = world.scratch() + "/in";
    fs::create_directories(in);
    // Noise: each file is far larger than the size limit below.
    QImage noise(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 73 + y * 151) % 256, (x * y * 7) % 256, (x * 31 ^ y * 17) % 256));
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        const QString path = QString::fromStdString(in + "/noise" + std::to_string(i) + ".png");
        ASSERT_TRUE(noise.save(path));
        photos << path;
    }
    const std::string folder = world.resourceDir();
    const std::string aside = folder + ".aside";

    enum class Fault { SizeLimit, FileForFolder, RefusedNaming };
    struct Case {
        const char* what;
        Fault fault;
        QString words;    // the row's few words
        QString sentence; // in its tooltip
    };
    const Case cases[] = {
        {"a file-size limit during the copies", Fault::SizeLimit, QString::fromLocal8Bit(std::strerror(EFBIG)),
         QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"a file where the resource folder is", Fault::FileForFolder, QString::fromLocal8Bit(std::strerror(ENOTDIR)),
         QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"the folder refuses the final names after the copies", Fault::RefusedNaming, "Cannot be filed",
         QString::fromLocal8Bit(std::strerror(EPERM))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(folder);
        const FolderNames before = folderNames(folder);
        if (c.fault == Fault::FileForFolder) {
            fs::rename(folder, aside);
            ASSERT_TRUE(zido::test::writeFile(folder, "not a folder"));
        }
        model.showAddResourceWindow(nullptr);
        {
            std::optional<FullDisk> limit;
            if (c.fault == Fault::SizeLimit)
                limit.emplace(4096);
            for (int i = 0; i < photos.size(); ++i)
                model.InsertResource(photos[i], i);
            ASSERT_TRUE(waitUntil([&] { return sheet->getIsComplete(); }));
        }
        ASSERT_EQ(sheet->rowCount(), 3);
        std::optional<zido::test::RefusingRename> refusing;
        if (c.fault == Fault::RefusedNaming) {
            // Every copy arrived and its row says so, until the sheet closes.
            EXPECT_EQ(copiedRows(sheet), 3);
            refusing.emplace(folder);
        }
        model.setCanClose(true);
        ASSERT_TRUE(waitUntil([&] { return !sheet->closeButton()->isHidden() || !sheet->isShow(); }));
        ASSERT_TRUE(sheet->isShow()) << "the sheet closed as if every copy were filed";
        EXPECT_EQ(successfulRows(sheet), 0);
        for (int row = 0; row < sheet->rowCount(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed);
            EXPECT_EQ(sheet->rowWhy(row), c.words);
            EXPECT_NE(sheet->rowProgress(row), 100);
            const QTableWidgetItem* bar = sheet->table()->item(row, 1);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->data(LVAddResourceControl::kWhyRole).toString(), c.words);
            EXPECT_TRUE(bar->toolTip().contains(c.sentence)) << bar->toolTip().toStdString();
            EXPECT_TRUE(sheet->table()->item(row, 0)->toolTip().contains(c.sentence));
        }
        EXPECT_EQ(sheet->errorInfoText()->text(), " 3 items failed to be imported!");
        if (c.fault == Fault::RefusedNaming)
            ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-filing-refused");
        sheet->closeButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
        refusing.reset();
        EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 0);
        if (c.fault == Fault::FileForFolder) {
            fs::remove(folder);
            fs::rename(aside, folder);
        }
        const FolderNames after = folderNames(folder);
        EXPECT_EQ(after.shown, before.shown);
        EXPECT_EQ(after.hidden, before.hidden);
    }

    // The same photos, nothing in the way: filed whole.
    QObject context;
    runImport(model, &context, photos, 0);
    EXPECT_EQ(copiedRows(sheet), 3);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 3);
}

// A quit while the sheet's copies are named on a worker, or while their
// entries are made a part at a time: each copy ends in the library file with
// its file, or is gone; no copy is left named by no entry, none under a
// temporary name.
TEST(AddResourceSheetQuit, AQuitWhileTheCopiesAreFiledLeavesEachInTheLibraryOrGone)
{
    const struct {
        const char* name;
        bool someEntered; // the quit comes once the first part is entered
    } cases[] = {{"while they are named", false}, {"between parts of their entries", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExplorerWorld world;
        world.writeSampleList({}, {});
        const std::string in = world.scratch() + "/in";
        fs::create_directories(in);
        QStringList photos;
        for (int i = 0; i < 300; ++i)
            photos << QString::fromStdString(
                explorertest::writePicture(in, "q" + std::to_string(i) + ".jpg", 8, 8, 0x102030 + i));
        const std::string folder = world.resourceDir();
        FolderNames before;
        {
            QObject context;
            LVExplorerModel model;
            addUserCategory(model, "9", "Trip");
            selectCategory(model, "9");
            model.setNamingAsideFrom(1, 10);
            before = folderNames(folder);
            runImport(model, &context, photos, 0);
            model.addResourceControl()->closeWindow();
            if (c.someEntered) {
                // One pass of the loop at a time: each enters one part.
                const auto entered = [&] { return model.getRcLibrary()->getResourceCountByCategoryID("9"); };
                ASSERT_TRUE(zido::test::waitWhileWorking([&] { return entered() > 0; }, std::chrono::seconds(10),
                                                         [] { QCoreApplication::processEvents(); }));
                EXPECT_LT(entered(), photos.size());
            }
            // The model goes now, its filing wherever it is.
        }
        // Read as the file stands, before any start could settle what it left.
        CLVRcLibrary library;
        ASSERT_TRUE(library.loadXml(folder.c_str()));
        std::set<std::string> named;
        for (const std::string& path : paths(&library, "9")) {
            const std::string file = fs::path(path).filename().string();
            EXPECT_TRUE(fs::is_regular_file(folder + "/" + file)) << "an entry without its file: " << path;
            EXPECT_TRUE(named.insert(file).second) << path;
        }
        EXPECT_LE(named.size(), size_t(photos.size()));
        if (c.someEntered) {
            EXPECT_EQ(named.size(), size_t(photos.size())) << "every named copy is filed at the quit";
        }
        const FolderNames after = folderNames(folder);
        for (const std::string& name : after.shown) {
            if (!before.shown.count(name) && name != "lvResourceConfig.xml") {
                EXPECT_TRUE(named.count(name)) << "a copy no entry names: " << name;
            }
        }
        EXPECT_EQ(after.hidden, before.hidden);
    }
}

// Every name the import takes comes back from the library as it was, with
// its picture, in the run that imported it and in a library read anew from
// its file. Every file picked gets a row: a name XML cannot hold, a name
// that is not UTF-8 (as old archives unpack) and a file that cannot be read
// are refused with a row that says so.
TEST_F(AddResourceSheet, EveryNameTakenComesBackFromTheLibraryAsItWas)
{
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::string in = world.scratch() + "/names";
    fs::create_directories(in);
    // How a refused file is made so: a name that is not UTF-8 (the picker
    // shows each bad byte as U+FFFD), no read permission (which root does
    // not need), or an open that fails as for one without it.
    enum class Made { AsNamed, NotUtf8, NoPermission, OpenRefused };
    struct Case {
        std::string name;
        QString refusal; // empty: taken
        Made made = Made::AsNamed;
        QString sentence = {};
    };
    const bool root = ::geteuid() == 0;
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    std::vector<Case> cases = {
        {"plain.jpg", {}},
        {"~x.jpg", {}},
        {"file:x.jpg", {}},
        {"file:~ both.jpg", {}},
        {"a&<>\"'.jpg", {}},
        {"ünï 写真 ✓.jpg", {}},
        {"tab\there.jpg", {}},
        {"bell\x07.jpg", "Name cannot be kept", Made::AsNamed, "control character"},
        {"escape\x1b[1m.jpg", "Name cannot be kept", Made::AsNamed, "control character"},
        {"caf\xe9 latin-1.jpg", "Name is not UTF-8", Made::NotUtf8, "not in UTF-8"},
        {"refused open.jpg", "Cannot be read", Made::OpenRefused, denied},
    };
    if (!root) // root reads what it may not
        cases.push_back({"no permission.jpg", "Cannot be read", Made::NoPermission, denied});
    QStringList files;
    for (const Case& c : cases) {
        const std::string path = in + "/" + c.name;
        if (c.made == Made::NotUtf8) {
            explorertest::writePicture(in, "ascii.jpg", 16, 12, 0x336699);
            ASSERT_EQ(::rename((in + "/ascii.jpg").c_str(), path.c_str()), 0);
        } else {
            explorertest::writePicture(in, c.name, 16, 12, 0x336699);
        }
        if (c.made == Made::NoPermission) {
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        }
        files << QFile::decodeName(QByteArray::fromStdString(path));
    }
    QObject context;
    {
        zido::test::RefusingOpen refusing(in + "/refused open.jpg");
        runImport(model, &context, files, 0);
    }
    ASSERT_EQ(sheet->rowCount(), int(cases.size()));
    std::vector<std::string> taken;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(cases[i].name));
        if (cases[i].refusal.isEmpty()) {
            EXPECT_EQ(sheet->rowState(int(i)), LVAddResourceControl::RowState::Copied);
            taken.push_back(cases[i].name);
        } else {
            EXPECT_EQ(sheet->rowState(int(i)), LVAddResourceControl::RowState::Failed);
            EXPECT_EQ(sheet->rowWhy(int(i)), cases[i].refusal);
            const QString tip = sheet->table()->item(int(i), 1)->toolTip();
            EXPECT_TRUE(tip.contains(cases[i].sentence)) << tip.toStdString();
        }
    }
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));

    // The file a resource names, with the source's bytes and a picture.
    auto checkLibrary = [&](CLVRcLibrary* library, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(names(library, "9"), taken);
        for (int i = 0; i < library->getResourceCountByCategoryID("9"); ++i) {
            const CLVRcContext* context = library->getResourceByIndexForCategory(i, "9")->getContext();
            SCOPED_TRACE(::testing::PrintToString(taken[size_t(i)]));
            const std::string full = context->fullPath();
            EXPECT_EQ(full, world.resourceDir() + "/" + taken[size_t(i)]);
            EXPECT_TRUE(zido::test::readFile(full) == zido::test::readFile(in + "/" + taken[size_t(i)]));
            EXPECT_FALSE(LVLoadCGImage(full.c_str()).isNull());
        }
    };
    checkLibrary(model.getRcLibrary(), "in the run that imported them");
    model.getRcLibrary()->waitForWrites();
    LVExplorerModel second;
    EXPECT_FALSE(second.getRcLibrary()->wasDamaged());
    checkLibrary(second.getRcLibrary(), "read anew from the library file");
    // Ordinary names are stored as they always were.
    const std::string file = zido::test::readFile(world.resourceDir() + "/lvResourceConfig.xml");
    EXPECT_NE(file.find("path=\"plain.jpg\""), std::string::npos);
    EXPECT_EQ(file.find("\x07"), std::string::npos);
}

TEST_F(AddResourceSheet, HostilePngsAreReportedAsFailedQuicklyWithLittleMemory)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::vector<modeltest::HostilePicture> hostile = modeltest::writeHostilePngs(world.scratch());
    QStringList files;
    for (const modeltest::HostilePicture& p : hostile)
        files << QString::fromStdString(p.path);
    files << QString::fromStdString(explorertest::writePicture(world.scratch(), "fine.png", 20, 10, 0x336699));
    const long peakBefore = modeltest::peakMegabytes();
    QElapsedTimer clock;
    clock.start();
    std::vector<int64_t> accepted;
    runImport(model, &context, files, 0, &accepted);
    std::printf("import of %d hostile PNGs and a sound one: %lld ms, peak memory grew by %ld MB\n", int(hostile.size()),
                static_cast<long long>(clock.elapsed()), modeltest::peakMegabytes() - peakBefore);
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 100);
    EXPECT_EQ(accepted, (std::vector<int64_t>{0}));
    EXPECT_EQ(sheet->errorInfoText()->text(), QString(" %1 items failed to be imported!").arg(hostile.size()));
    for (int row = 0; row < int(hostile.size()); ++row)
        EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed) << hostile[size_t(row)].what;
    EXPECT_EQ(sheet->rowState(int(hostile.size())), LVAddResourceControl::RowState::Copied);
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"fine.png"}));
}

// Photos of today's cameras are taken, decoded only by their header here;
// a picture too large to show is a failed row that says so in a few words
// where its progress would be, with the sizes in its tooltip.
TEST_F(AddResourceSheet, LargePhotosAreTakenAndTooLargePicturesSayWhy)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::string folder = world.scratch();
    ASSERT_TRUE(modeltest::writeLargeJpeg(folder + "/phone-108mp.jpg", 12000, 9000));
    ASSERT_TRUE(modeltest::writeLargeJpeg(folder + "/phone-200mp.jpg", 16320, 12240));
    ASSERT_TRUE(modeltest::writeLargeJpeg(folder + "/scan-216mp.jpg", 18000, 12000));
    // PNG is decoded whole: 72 megapixels is past its bound.
    QImage wide(9000, 8000, QImage::Format_Mono);
    wide.fill(0);
    ASSERT_TRUE(wide.save(QString::fromStdString(folder + "/panorama-72mp.png")));
    const QStringList files = {QString::fromStdString(folder + "/phone-108mp.jpg"),
                               QString::fromStdString(folder + "/phone-200mp.jpg"),
                               QString::fromStdString(folder + "/scan-216mp.jpg"),
                               QString::fromStdString(folder + "/panorama-72mp.png")};
    ASSERT_TRUE(modeltest::resetPeakMemory());
    const long peakBefore = modeltest::peakMegabytes();
    std::vector<int64_t> accepted;
    runImport(model, &context, files, 0, &accepted);
    std::printf("import of a 108 MP and a 200 MP JPEG (and two refused): peak memory %ld MB, %ld MB above the start\n",
                modeltest::peakMegabytes(), modeltest::peakMegabytes() - peakBefore);
    // Headers only: nothing near a decoded picture (432 MB for the smaller one).
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 200);
    EXPECT_EQ(accepted, (std::vector<int64_t>{0, 1}));
    ASSERT_EQ(sheet->rowCount(), 4);
    EXPECT_EQ(sheet->rowState(0), LVAddResourceControl::RowState::Copied);
    EXPECT_EQ(sheet->rowState(1), LVAddResourceControl::RowState::Copied);
    for (int row : {2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet->rowState(row), LVAddResourceControl::RowState::Failed);
        EXPECT_EQ(sheet->rowWhy(row), "Too large");
        const QTableWidgetItem* bar = sheet->table()->item(row, 1);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->data(LVAddResourceControl::kWhyRole).toString(), "Too large");
        EXPECT_NE(bar->toolTip().indexOf("megapixels"), -1) << bar->toolTip().toStdString();
    }
    EXPECT_NE(sheet->table()->item(2, 0)->toolTip().indexOf("18000 x 12000"), -1);
    // The words are drawn: the refused row's bar differs from an empty one
    // drawn in its place.
    QTableWidget* table = sheet->table();
    const QRect cell = table->visualItemRect(table->item(2, 1)).translated(table->viewport()->pos());
    const QImage drawn = ovtest::renderWidget(table).copy(cell);
    table->item(2, 1)->setData(LVAddResourceControl::kWhyRole, QString());
    EXPECT_NE(drawn, ovtest::renderWidget(table).copy(cell));
    table->item(2, 1)->setData(LVAddResourceControl::kWhyRole, QStringLiteral("Too large"));
    ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-too-large-pictures");
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"phone-108mp.jpg", "phone-200mp.jpg"}));
}

// A 45-megapixel photo saved progressive with colour at full size, whose
// decoder holds 260 MB of coefficients, is taken (its coded data read
// through in that memory); a few kilobytes declaring 16 000 x 12 000 stored
// in steps is refused from its header, before anything is allocated for it.
TEST_F(AddResourceSheet, AProgressiveFullColourPhotoIsTakenAndAFileClaimingMoreThanItHoldsIsNot)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::string folder = world.scratch();
    modeltest::LargeJpegCoding coding;
    coding.progressive = coding.fullChroma = coding.shaded = true;
    const std::string photo = folder + "/progressive-444-45mp.jpg";
    ASSERT_TRUE(modeltest::writeLargeJpeg(photo, 8256, 5504, coding));
    const std::string claiming =
        modeltest::writeBytes(folder, "claims-192mp.jpg", modeltest::claimingJpeg(16000, 12000, true));
    std::printf("45 MP progressive 4:4:4 JPEG: %lld KB\n", static_cast<long long>(fs::file_size(photo) / 1024));
    ASSERT_TRUE(modeltest::resetPeakMemory());
    const long peakBefore = modeltest::peakMegabytes();
    modeltest::LogCapture log;
    std::vector<int64_t> accepted;
    runImport(model, &context, {QString::fromStdString(photo), QString::fromStdString(claiming)}, 0, &accepted);
    std::printf("import of a 45 MP progressive 4:4:4 JPEG and a file claiming 192 MP: peak memory %ld MB, %ld MB "
                "above the start\n",
                modeltest::peakMegabytes(), modeltest::peakMegabytes() - peakBefore);
    // The photo's coefficients (260 MB) once; the claim allocated nothing.
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 400);
    EXPECT_EQ(accepted, (std::vector<int64_t>{0}));
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(sheet->rowState(0), LVAddResourceControl::RowState::Copied);
    EXPECT_EQ(sheet->rowState(1), LVAddResourceControl::RowState::Failed);
    EXPECT_EQ(sheet->rowWhy(1), "Damaged");
    EXPECT_TRUE(log.contains("claims-192mp.jpg is damaged"));
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"progressive-444-45mp.jpg"}));
}

TEST_F(AddResourceSheet, ACutOffPhotoIsAFailedRowThatNamesIt)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    // A photo whose copy stopped half way: Qt still decodes it, grey below.
    const std::string whole = explorertest::writePicture(world.scratch(), "whole.jpg", 320, 240, 0x3366cc);
    QImage photo(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            photo.setPixel(x, y, qRgb((x * 3) & 255, (y * 7) & 255, (x ^ y) & 255));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, "JPEG", 90));
    }
    const std::string cut = world.scratch() + "/cut.jpg";
    ASSERT_TRUE(zido::test::writeFile(cut, bytes.left(bytes.size() / 2).toStdString()));
    ASSERT_FALSE(QImage(QString::fromStdString(cut)).isNull());

    modeltest::LogCapture log;
    std::vector<int64_t> accepted;
    runImport(model, &context, {QString::fromStdString(whole), QString::fromStdString(cut)}, 0, &accepted);
    EXPECT_EQ(accepted, (std::vector<int64_t>{0}));
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(sheet->rowState(1), LVAddResourceControl::RowState::Failed);
    EXPECT_EQ(sheet->table()->item(1, 0)->text(), "cut.jpg");
    EXPECT_EQ(sheet->errorInfoText()->text(), " 1 item failed to be imported!");
    EXPECT_TRUE(log.contains("cut.jpg is cut off"));
    ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-cut-off-photo");
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"whole.jpg"}));
    EXPECT_TRUE(fs::exists(cut)); // the user's file is left as it was
}

// A file of an import whose rows are checked in order: refused ones fail
// (saying why, when given) and are named in the log; the rest are copied.
struct SheetRow {
    std::string file;
    QByteArray bytes;
    bool refused = false;
    std::string logged; // "is damaged", "is cut off"
    QString why;        // the row's words, or empty when not checked
};

// Imports the rows' files in one run into the selected category and checks
// the sheet row by row and the places the copies were given; then closes it
// and checks the library holds the copies in order and the user's files are
// as they were. check (optional) looks at the open sheet first.
void importRowsAndFile(ExplorerWorld& world, LVExplorerModel& model, const std::vector<SheetRow>& rows,
                       const std::function<void(LVAddResourceControl*)>& check = {})
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    QStringList files;
    std::vector<std::string> filed;
    for (const SheetRow& row : rows) {
        files << QString::fromStdString(modeltest::writeBytes(world.scratch(), row.file, row.bytes));
        if (!row.refused)
            filed.push_back(row.file);
    }
    ASSERT_GE(LVImportRun::workerCount(int(files.size())), 2);
    modeltest::LogCapture log;
    std::vector<int64_t> accepted;
    runImport(model, &context, files, 0, &accepted);
    ASSERT_EQ(sheet->rowCount(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const SheetRow& row = rows[i];
        SCOPED_TRACE(row.file);
        EXPECT_EQ(sheet->table()->item(int(i), 0)->text().toStdString(), row.file);
        EXPECT_EQ(sheet->rowState(int(i)), row.refused ? LVAddResourceControl::RowState::Failed
                                                       : LVAddResourceControl::RowState::Copied);
        if (row.refused) {
            if (!row.why.isEmpty()) {
                EXPECT_EQ(sheet->rowWhy(int(i)), row.why);
            }
            EXPECT_TRUE(log.contains(row.file + " " + row.logged));
        }
    }
    std::vector<int64_t> positions(filed.size());
    std::iota(positions.begin(), positions.end(), 0);
    EXPECT_EQ(accepted, positions);
    if (check)
        check(sheet);
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), filed);
    for (const QString& f : files)
        EXPECT_TRUE(fs::exists(f.toStdString())); // the user's files are left as they were
}

// Every type the import takes, whole, cut, damaged or lacking only its end
// marker, in one run checked on several workers: the broken ones are failed
// rows named in the log, the rest are filed in the order given.
TEST_F(AddResourceSheet, DamagedPicturesOfEveryTypeAreFailedRowsAndWholeOnesFiledInOrder)
{
    std::vector<SheetRow> rows;
    int refused = 0;
    for (const modeltest::DamagedPicture& d : modeltest::damagedPictures(modeltest::detailedPicture(320, 240))) {
        rows.push_back({d.name, d.bytes, !d.whole, d.damaged ? "is damaged" : "is cut off", {}});
        refused += !d.whole;
    }
    importRowsAndFile(world, model, rows, [&](LVAddResourceControl* sheet) {
        EXPECT_EQ(sheet->errorInfoText()->text(), QString(" %1 items failed to be imported!").arg(refused));
        ovtest::saveRendering(ovtest::renderWidget(sheet->window()), "import-sheet-damaged-pictures");
    });
}

// Photos carrying a Huffman table that overfills its code lengths, in a slot
// a scan uses or in one none uses: each is taken or refused as damaged just
// as libjpeg decodes or refuses it, and the import goes on to the next.
TEST_F(AddResourceSheet, PhotosWithOverfullHuffmanTablesAreTakenOrRefusedAsLibjpegReadsThem)
{
    std::vector<SheetRow> rows;
    for (const modeltest::HuffmanTableRow& row : modeltest::huffmanTableRows())
        rows.push_back({row.file, row.bytes, row.libjpeg.failed, "is damaged", "Damaged"});
    importRowsAndFile(world, model, rows);
}

// Photos whose coded data or header libjpeg's careful read finds broken
// (bytes left over after a scan's blocks, a bad code where libjpeg's fast
// path would pass it, a bad or undefined table, a progression without its DC
// scan), or whose blocks end inside their coded data, are failed rows that
// say "Damaged", whatever FFmpeg would make of them; their originals, the
// oddities cameras write and fill bytes after a scan's padded end are filed.
TEST_F(AddResourceSheet, PhotosLibjpegsCarefulReadFindsBrokenAreRefusedAsDamaged)
{
    std::vector<SheetRow> rows;
    for (const modeltest::CorruptJpegRow& row : modeltest::corruptJpegRows()) {
        ASSERT_FALSE(row.bytes.isEmpty()) << row.name;
        EXPECT_EQ(!libjpegCarefulRead(row.bytes).readsClean(), row.libjpegWarns()) << row.name;
        rows.push_back({row.file, row.bytes, row.damaged, "is damaged", "Damaged"});
    }
    importRowsAndFile(world, model, rows);
}

// JPEGs only FFmpeg's decoder reads (12-bit, lossless): whole ones are
// filed, damaged and cut ones (whose codes do not end on their padding, or
// which FFmpeg decodes with errors) are failed rows, as is a progressive frame marker turned lossless, an arithmetic-coded
// photo cut and given an end marker, and a progressive photo missing a scan
// between others (damaged, not cut off: nothing is cut).
TEST_F(AddResourceSheet, JpegsFFmpegDecodesWithErrorsAndOnesBrokenByTheirStructureAreRefused)
{
    std::vector<SheetRow> rows;
    for (const modeltest::FFmpegJpegRow& row : modeltest::ffmpegJpegRows()) {
        ASSERT_FALSE(row.bytes.isEmpty()) << row.name;
        const bool cut = row.state == LVPictureWholeness::CutOff;
        rows.push_back({row.file, row.bytes, row.state != LVPictureWholeness::Whole, cut ? "is cut off" : "is damaged",
                        cut ? "Cut off" : "Damaged"});
    }
    importRowsAndFile(world, model, rows);
}

// Many files checked on several workers at once: every row, position and
// filed resource is in the order given, each refused file leaving its place
// to the next one.
TEST_F(AddResourceSheet, ManyFilesCheckedAtOnceKeepTheirOrder)
{
    QObject context;
    LVAddResourceControl* sheet = model.addResourceControl();
    const QByteArray jpeg = modeltest::encodePicture(modeltest::detailedPicture(64, 48), "jpeg");
    QStringList files;
    std::vector<std::string> filed;
    std::vector<int64_t> positions;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const bool broken = i % 17 == 5;
        files << QString::fromStdString(modeltest::writeBytes(world.scratch(), name, broken ? jpeg.left(300) : jpeg));
        if (!broken) {
            positions.push_back(int64_t(filed.size()) + 3);
            filed.push_back(name);
        }
    }
    std::vector<int64_t> accepted;
    runImport(model, &context, files, 3, &accepted);
    EXPECT_EQ(accepted, positions);
    ASSERT_EQ(sheet->rowCount(), 150);
    for (int row = 0; row < 150; ++row) {
        EXPECT_EQ(sheet->table()->item(row, 0)->text(), QString("p%1.jpg").arg(row));
        EXPECT_EQ(sheet->rowState(row), row % 17 == 5 ? LVAddResourceControl::RowState::Failed
                                                      : LVAddResourceControl::RowState::Copied);
    }
    sheet->closeButton()->click();
    EXPECT_EQ(names(model.getRcLibrary(), "9"), filed);
}

TEST_F(AddResourceSheet, ClosesByItself50MsAfterTheLastCopyWhenNothingFailed)
{
    QObject context;
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << QString::fromStdString(explorertest::writePicture(world.scratch(), "a" + std::to_string(i) + ".jpg",
                                                                   16, 16, 0x102030));
    OVClock::setManual(true);
    runImport(model, &context, files, 0);
    LVAddResourceControl* sheet = model.addResourceControl();
    EXPECT_TRUE(sheet->isShow());
    EXPECT_TRUE(sheet->closeButton()->isHidden());
    OVClock::advanceMs(49);
    EXPECT_TRUE(sheet->isShow());
    OVClock::advanceMs(1);
    OVClock::setManual(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"a0.jpg", "a1.jpg", "a2.jpg"}));
}

// Escape (and the window's close) cannot end the sheet while copies run,
// which would leave them unfiled; once Close is offered it closes as Close.
TEST_F(AddResourceSheet, EscapeWaitsForTheCopiesThenClosesAsCloseDoes)
{
    LVAddResourceControl* sheet = model.addResourceControl();
    auto holding = std::make_unique<HoldingCopy>();
    HoldingCopy* copier = holding.get();
    sheet->setFileCopy(std::move(holding));
    const std::string good = explorertest::writePicture(world.scratch(), "good.png", 8, 8, 0x445566);
    const std::string bad = world.scratch() + "/bad.png";
    ASSERT_TRUE(zido::test::writeFile(bad, "not a picture"));
    QObject context;
    model.showAddResourceWindow(nullptr);
    LVImportRun run(&model, &context, {QString::fromStdString(good), QString::fromStdString(bad)}, 0, {}, {});
    run.start();
    ASSERT_TRUE(waitUntil([&] { return run.isDone() && copier->held.size() == 1; }));
    ovtest::keyPress(sheet->window(), Qt::Key_Escape);
    sheet->window()->close();
    ovtest::processEvents();
    EXPECT_TRUE(sheet->isShow());
    EXPECT_TRUE(sheet->window()->isVisible());
    copier->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible(); }));
    ovtest::keyPress(sheet->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"good.png"}));
}

TEST_F(AddResourceSheet, TheGateHoldsTheWorkerAtTwentyCopiesAndTheMainThreadNeverWaits)
{
    LVAddResourceControl* sheet = model.addResourceControl();
    auto holding = std::make_unique<HoldingCopy>();
    HoldingCopy* copier = holding.get();
    sheet->setFileCopy(std::move(holding));
    const std::string picture = explorertest::writePicture(world.scratch(), "src.png", 8, 8, 0x445566);
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        const std::string path = world.scratch() + "/f" + std::to_string(i) + ".png";
        fs::copy_file(picture, path);
        files << QString::fromStdString(path);
    }
    QObject context;
    model.showAddResourceWindow(nullptr);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    ASSERT_TRUE(waitUntil([&] { return copier->held.size() == 20; }));
    // The worker waits: nothing more arrives.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(copier->held.size(), 20u);
    EXPECT_EQ(sheet->getcopingCount(), 20);
    EXPECT_FALSE(run.isDone());

    // Meanwhile a main-thread import goes past the gate at once.
    const std::string extra = explorertest::writePicture(world.scratch(), "extra.png", 8, 8, 0x112233);
    EXPECT_EQ(model.addResource(QString::fromStdString(extra)), nullptr); // the sheet shows
    EXPECT_EQ(copier->held.size(), 21u);

    int most = 0;
    while (!run.isDone() || !copier->held.empty()) {
        most = std::max(most, sheet->getcopingCount());
        copier->releaseAll();
        waitUntil([&] { return !copier->held.empty() || run.isDone(); }, 2000);
    }
    EXPECT_LE(most, 21);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 51);
}

// ---- the model's operations ----------------------------------------------------

TEST(LVExplorerModel, ValidationByTarget)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string dir = world.scratch();
    LVExplorerModel model;
    const std::string mp3 = explorertest::writeMp3(dir, "song.mp3");
    const std::string jpg = explorertest::writePicture(dir, "photo.jpg", 40, 30, 0xaa0000);
    const std::string sgi = explorertest::writeSgi(dir, "old.sgi", 24, 16);
    ASSERT_TRUE(zido::test::writeFile(dir + "/x.mp3", "just text"));
    ASSERT_EQ(::mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
    // A song whose second block stands 2^48 ms after its first: refused, by name.
    const std::string hostile = dir + "/far-apart.mp3";
    ASSERT_TRUE(zido::test::writeFile(hostile, zido::test::Matroska::file({{0, 800, 0}, {1ull << 48, 800, 0}})));
    // Songs whose one block stands at the last times the format holds: their
    // length is short, but no sound can be placed there. Refused with words.
    const std::string farthest = dir + "/farthest.mka", lastSigned = dir + "/last-signed.mka";
    ASSERT_TRUE(zido::test::writeFile(farthest, zido::test::Matroska::file({{~0ull, 800, 0}})));
    ASSERT_TRUE(zido::test::writeFile(lastSigned, zido::test::Matroska::file({{(1ull << 63) - 1, 800, 0}})));
    modeltest::LogCapture log;

    LVImportTarget pictures{LVImportTarget::MyPictures, "1", 0};
    LVImportTarget music{LVImportTarget::MyMusic, "2", 0};
    LVImportTarget user{LVImportTarget::UserCategory, "9", 0};
    LVImportTarget none;
    struct Case {
        std::string file;
        const LVImportTarget& target;
        int verdict;
    };
    const Case cases[] = {
        {mp3, pictures, 0},           {jpg, music, 0},   {mp3, user, 1},  {jpg, user, 1},
        {mp3, music, 1},              {jpg, pictures, 1}, {dir + "/x.mp3", user, 0}, {sgi, pictures, 1},
        {dir + "/pipe.jpg", user, 0}, {dir + "/gone.jpg", user, -1}, {jpg, none, -1},
        {dir + "/song.txt", user, -1}, {hostile, user, 0}, {farthest, user, 0}, {lastSigned, user, 0},
    };
    for (const Case& c : cases) {
        const QString file = QString::fromStdString(c.file);
        EXPECT_EQ(model.validateImport(file, c.target), c.verdict) << c.file;
        // A refused file's row says why, in words and in a sentence.
        const auto [words, sentence] = model.takeRefusal(file);
        EXPECT_EQ(words.isEmpty(), c.verdict != 0) << c.file << ": " << words.toStdString();
        EXPECT_EQ(sentence.isEmpty(), c.verdict != 0) << c.file;
    }
    EXPECT_TRUE(log.contains("far-apart.mp3 cannot be used (its times span more than 100 hours); not imported"));
    EXPECT_TRUE(log.contains("last-signed.mka has no sound that can be played; not imported"));
    // Cancel or Quit: the music check gives up its read, and the song is
    // neither refused nor taken nor kept as measured.
    const std::string second = explorertest::writeMp3(dir, "second.mp3");
    const std::atomic<bool> stop{true};
    EXPECT_EQ(model.validateImport(QString::fromStdString(second), music, &stop), -1);
    EXPECT_FALSE(OVKnownSound(second.c_str(), nullptr));
    // A song whose reads fail part-way (its share gone) is refused while they
    // do, with the system's reason, and taken once it reads whole.
    const std::string failing = explorertest::writeMp3(dir, "failing.mp3", 6);
    OVFailReadsFrom(failing.c_str(), static_cast<int64_t>(fs::file_size(failing) / 2));
    EXPECT_EQ(model.validateImport(QString::fromStdString(failing), music), 0);
    OVFailReadsFrom(nullptr, 0);
    EXPECT_FALSE(model.takeRefusal(QString::fromStdString(failing)).first.isEmpty());
    EXPECT_TRUE(log.contains("failing.mp3 cannot be used (reading it failed: Input/output error); not imported"));
    EXPECT_EQ(model.validateImport(QString::fromStdString(failing), music), 1);

    // An album category is no target: no row, no resource.
    model.setCategorySelect(2, 0); // transitions, read-only
    EXPECT_EQ(model.importTarget().kind, LVImportTarget::None);
    EXPECT_EQ(model.addResource(QString::fromStdString(jpg)), nullptr);
    EXPECT_EQ(model.addResourceControl()->rowCount(), 0);
    model.setCategorySelect(3, 9);
    EXPECT_EQ(model.addResource(QString::fromStdString(jpg)), nullptr);
    EXPECT_EQ(model.addResourceControl()->rowCount(), 0);
}

TEST_F(ImportIntoTrip, ImportedNamesNeverOverwriteAndKeepTheirDisplayName)
{
    const QString a = QString::fromStdString(explorertest::writePicture(world.scratch(), "a.jpg", 8, 8, 0xff0000));
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const char* id = model.addResource(a);
        ASSERT_NE(id, nullptr);
        ids.push_back(id);
        EXPECT_NE(model.getRcLibrary()->getResourceByID(id), nullptr);
    }
    EXPECT_EQ(paths(model.getRcLibrary(), "9"), (std::vector<std::string>{"a.jpg", "(1)a.jpg", "(2)a.jpg"}));
    EXPECT_EQ(names(model.getRcLibrary(), "9"), (std::vector<std::string>{"a.jpg", "a.jpg", "a.jpg"}));
    EXPECT_EQ(model.getRcLibrary()->getResourceByID(ids[1].c_str())->getState(), LV_STATE_USER);

    // Two different a.jpg in one run: two files, two resources.
    fs::create_directories(world.scratch() + "/other");
    const QString b =
        QString::fromStdString(explorertest::writePicture(world.scratch() + "/other", "a.jpg", 8, 8, 0x00ff00));
    QObject context;
    runImport(model, &context, {a, b}, 3);
    model.addResourceControl()->closeWindow();
    EXPECT_EQ(paths(model.getRcLibrary(), "9"),
              (std::vector<std::string>{"a.jpg", "(1)a.jpg", "(2)a.jpg", "(3)a.jpg", "(4)a.jpg"}));
    EXPECT_NE(zido::test::readFile(world.resourceDir() + "/(3)a.jpg"),
              zido::test::readFile(world.resourceDir() + "/(4)a.jpg"));
}

// A photo imported here is removed by another run, and another file takes
// its name before any entry names it: this run's later rename of the photo
// is not written back over that file, known by the mark the copy had as it
// was filed (at once, or by the sheet).
TEST_F(ImportIntoTrip, AStaleRenameOfAnImportedPhotoIsNotWrittenBackOverAnotherFileOfItsName)
{
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "filed by the sheet" : "filed at once");
        const std::string name = sheet ? "b.jpg" : "a.jpg";
        const QString source = QString::fromStdString(explorertest::writePicture(world.scratch(), name, 8, 8, 0xff0000));
        CLVRcLibrary* library = model.getRcLibrary();
        if (sheet) {
            QObject context;
            runImport(model, &context, {source}, 1);
            model.addResourceControl()->closeWindow();
        } else {
            ASSERT_NE(model.addResource(source), nullptr);
        }
        library->waitForWrites();
        const CLVResource* made = library->getResourceByIndexForCategory(library->getResourceCountByCategoryID("9") - 1, "9");
        ASSERT_NE(made, nullptr);
        ASSERT_STREQ(made->getContext()->getPath(), name.c_str());
        const std::string id = made->getID();
        const std::string file = world.resourceDir() + "/" + name;
        {
            CLVRcLibrary other;
            ASSERT_TRUE(other.loadXml(world.resourceDir().c_str()));
            other.removeFileWhenWritten(id.c_str(), file);
            ASSERT_TRUE(other.removeResource(id.c_str()));
            other.waitForWrites();
        }
        ASSERT_FALSE(fs::exists(file));
        explorertest::writePicture(world.resourceDir(), name, 16, 16, 0x00ff00);
        modeltest::LogCapture log;
        {
            CLVRcLibrary::Batch batch(*library);
            library->getResourceByID(id.c_str())->getContext()->setName("Beach");
            batch.markChanged();
        }
        library->waitForWrites();
        const std::string written = zido::test::readFile(world.resourceDir() + "/lvResourceConfig.xml");
        EXPECT_EQ(written.find("id=\"" + id + "\""), std::string::npos) << written;
        EXPECT_EQ(log.count("is another photo's now; this run's change of it is dropped"), 1);
        EXPECT_TRUE(fs::exists(file));
    }
}

TEST_F(ImportIntoTrip, AddResourceWhileTheSheetShowsAndOnAFullDisk)
{
    const QString pic =
        QString::fromStdString(explorertest::writePicture(world.scratch(), "big.png", 1200, 900, 0x336699));

    model.showAddResourceWindow(nullptr);
    EXPECT_EQ(model.addResource(pic), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model.addResourceControl()->getIsComplete(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 0);
    model.setCanClose(true);
    ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow(); }));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 1);

    const auto before = zido::test::readFile(world.resourceDir() + "/lvResourceConfig.xml");
    {
        FullDisk full(64);
        EXPECT_EQ(model.addResource(pic), nullptr);
    }
    EXPECT_FALSE(fs::exists(world.resourceDir() + "/(1)big.png"));
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 1);
    EXPECT_EQ(zido::test::readFile(world.resourceDir() + "/lvResourceConfig.xml"), before);
}

TEST_F(ImportIntoTrip, PendingCopiesAreFiledInPositionOrder)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(model.addResource(QString::fromStdString(explorertest::writePicture(
                      world.scratch(), "r" + std::to_string(i) + ".png", 4, 4, 0x111111))),
                  nullptr);
    model.getRcLibrary()->waitForWrites();
    for (const char* n : {"p4.png", "p5.png", "end.png"})
        explorertest::writePicture(world.resourceDir(), n, 4, 4, 0x222222);
    LVAddResourceControl* sheet = model.addResourceControl();
    const std::string dir = world.resourceDir();
    model.LVAddResourceDelegate_copySuccece_path(dir + "/p5.png", "p5.png", 5, sheet);
    model.LVAddResourceDelegate_copySuccece_path(dir + "/end.png", "end.png", std::nullopt, sheet);
    model.LVAddResourceDelegate_copySuccece_path(dir + "/p4.png", "p4.png", 4, sheet);
    modeltest::LogCapture log;
    model.LVAddResourceDelegate_addComplete(sheet);
    EXPECT_EQ(names(model.getRcLibrary(), "9"),
              (std::vector<std::string>{"r0.png", "r1.png", "r2.png", "r3.png", "p4.png", "p5.png", "r4.png", "r5.png",
                                        "r6.png", "r7.png", "end.png"}));
    // Filed in one write of the library, which holds all three.
    model.getRcLibrary()->waitForWrites();
    EXPECT_EQ(log.count("sava resource config file"), 1);
    const std::string file = zido::test::readFile(dir + "/lvResourceConfig.xml");
    for (const char* n : {"p4.png", "p5.png", "end.png"})
        EXPECT_NE(file.find(n), std::string::npos) << n;
}

// Two entries naming one file (a hand-edited or foreign library): removing
// one leaves the file to the other, which the next start still has; removing
// the last deletes it.
TEST(LVExplorerModel, ARemovalDeletesAFileOnlyWhenNoOtherEntryNamesIt)
{
    for (const auto& [first, second] : {std::pair{"./dup.jpg", "dup.jpg"}, std::pair{"dup.jpg", "dup.jpg"},
                                         std::pair{"dup.jpg", "./dup.jpg"}}) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        ExplorerWorld world;
        world.writeSampleList({}, {});
        const std::string res = world.resourceDir();
        fs::create_directories(res);
        explorertest::writePicture(res, "dup.jpg", 4, 4, 0x999999);
        {
            CLVRcLibrary seed;
            seed.loadXml(res.c_str());
            CLVResourceCategory category(LV_STATE_USER);
            category.setID("9");
            category.setName("Mine");
            category.setGroupIndex(3);
            seed.addCategory(&category);
            for (const auto& [id, path] : {std::pair{"u-1", first}, std::pair{"u-2", second}}) {
                auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
                r->setID(id);
                r->setCategoryID("9");
                auto* c = new CLVPictrueRcContext;
                c->setPath(path);
                c->setName(id);
                r->setContext(c);
                seed.addResource(r);
            }
        }
        {
            LVExplorerModel model;
            selectCategory(model, "9");
            ASSERT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 2);
            EXPECT_TRUE(model.removeResourceByIndex(0));
            EXPECT_TRUE(fs::exists(res + "/dup.jpg"));
        }
        LVExplorerModel next;
        ASSERT_NE(next.getRcLibrary()->getResourceByID("u-2"), nullptr);
        EXPECT_EQ(next.getRcLibrary()->getResourceByID("u-1"), nullptr);
        selectCategory(next, "9");
        EXPECT_TRUE(next.removeResourceByIndex(0));
        next.getRcLibrary()->waitForWrites(); // the file goes once the library no longer names it
        EXPECT_FALSE(fs::exists(res + "/dup.jpg"));
    }
}

// A selection removed at once, in any order, with a place twice and one past
// the end: the selected entries go, and each file with them once no entry
// left names it (two removed entries naming one file take it; one another
// category still names stays).
TEST(LVExplorerModel, ASelectionRemovedAtOnceDeletesEachFileOnlyWhenNoEntryLeftNamesIt)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    fs::create_directories(res);
    for (const char* file : {"a.jpg", "dup.jpg", "c.jpg", "keep.jpg"})
        explorertest::writePicture(res, file, 4, 4, 0x999999);
    {
        CLVRcLibrary seed;
        seed.loadXml(res.c_str());
        for (const char* id : {"8", "9"}) {
            CLVResourceCategory category(LV_STATE_USER);
            category.setID(id);
            category.setName(id);
            category.setGroupIndex(3);
            seed.addCategory(&category);
        }
        const struct {
            const char *id, *category, *path;
        } entries[] = {{"u-a", "9", "a.jpg"},       {"u-d1", "9", "dup.jpg"}, {"u-d2", "9", "./dup.jpg"},
                       {"u-c", "9", "c.jpg"},       {"u-k", "9", "keep.jpg"}, {"u-k2", "8", "keep.jpg"}};
        for (const auto& e : entries) {
            auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
            r->setID(e.id);
            r->setCategoryID(e.category);
            auto* c = new CLVPictrueRcContext;
            c->setPath(e.path);
            c->setName(e.id);
            r->setContext(c);
            seed.addResource(r);
        }
        seed.waitForWrites();
    }
    {
        LVExplorerModel model;
        selectCategory(model, "9");
        ASSERT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 5);
        EXPECT_EQ(model.removeResourcesByIndex({4, 0, 2, 99, 1, 0}), 4u);
        EXPECT_EQ(names(model.getRcLibrary(), "9"), std::vector<std::string>{"u-c"});
        EXPECT_EQ(names(model.getRcLibrary(), "8"), std::vector<std::string>{"u-k2"});
        model.getRcLibrary()->waitForWrites(); // the files go once the library no longer names them
    }
    EXPECT_FALSE(fs::exists(res + "/a.jpg"));
    EXPECT_FALSE(fs::exists(res + "/dup.jpg"));
    EXPECT_TRUE(fs::exists(res + "/c.jpg"));
    EXPECT_TRUE(fs::exists(res + "/keep.jpg"));
    LVExplorerModel next;
    EXPECT_EQ(names(next.getRcLibrary(), "9"), std::vector<std::string>{"u-c"});
    EXPECT_EQ(names(next.getRcLibrary(), "8"), std::vector<std::string>{"u-k2"});
}

TEST(LVExplorerModel, RemovalTakesOnlyUserCopiesAndDeletesOnlyInsideTheResourceFolder)
{
    ExplorerWorld world;
    world.writeSampleList({{"s", "s.mp3"}}, {"s.mp3"});
    const std::string photo = explorertest::writePicture(world.scratch(), "album.jpg", 8, 8, 0x123123);
    world.writePhotoLibrary({{"A", {photo}}});
    const std::string song = explorertest::writeMp3(world.scratch(), "song.mp3");
    ASSERT_TRUE(zido::test::writeFile(world.makeMusicFolder() + "/L.m3u", song + "\n"));
    // Library file with a hostile path and links that lead outside.
    const std::string res = world.resourceDir();
    fs::create_directories(res);
    const std::string outside = world.scratch() + "/outside";
    fs::create_directories(outside);
    ASSERT_TRUE(zido::test::writeFile(world.scratch() + "/victim.txt", "keep"));
    explorertest::writePicture(outside, "x.jpg", 4, 4, 0x999999);
    explorertest::writePicture(outside, "linked.jpg", 4, 4, 0x999999);
    fs::create_directory_symlink(outside, res + "/sub");
    fs::create_symlink(outside + "/linked.jpg", res + "/link.jpg");
    explorertest::writePicture(res, "mine.jpg", 4, 4, 0x999999);
    {
        // Written by the library itself, so the format is its own.
        CLVRcLibrary seed;
        seed.loadXml(res.c_str());
        CLVResourceCategory category(LV_STATE_USER);
        category.setID("9");
        category.setName("Mine");
        category.setGroupIndex(3);
        seed.addCategory(&category);
        for (const auto& [id, path] : {std::pair{"u-mine", "mine.jpg"}, std::pair{"u-link", "link.jpg"},
                                       std::pair{"u-sub", "sub/x.jpg"}, std::pair{"u-up", "../victim.txt"}}) {
            auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
            r->setID(id);
            r->setCategoryID("9");
            auto* c = new CLVPictrueRcContext;
            c->setPath(path);
            c->setName(path);
            r->setContext(c);
            seed.addResource(r);
        }
    }
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    EXPECT_EQ(library->getResourceByID("u-up"), nullptr); // refused at load

    struct ReadOnly {
        int64_t group, child;
        const char* what;
    };
    for (const ReadOnly& r : {ReadOnly{3, 1, "sample"}, ReadOnly{0, 0, "album photo"}, ReadOnly{1, 0, "song"},
                              ReadOnly{2, 0, "transition"}}) {
        model.setCategorySelect(r.group, r.child);
        const int before = library->getResourceCount();
        EXPECT_FALSE(model.removeResourceByIndex(0)) << r.what;
        EXPECT_EQ(library->getResourceCount(), before) << r.what;
    }
    EXPECT_TRUE(fs::exists(photo));
    EXPECT_TRUE(fs::exists(song));

    selectCategory(model, "9");
    ASSERT_EQ(paths(library, "9"), (std::vector<std::string>{"mine.jpg", "link.jpg", "sub/x.jpg"}));
    EXPECT_TRUE(model.removeResourceByIndex(0));
    library->waitForWrites(); // a file goes once the library no longer names it
    EXPECT_FALSE(fs::exists(res + "/mine.jpg"));
    EXPECT_TRUE(model.removeResourceByIndex(0)); // the link goes, its target stays
    library->waitForWrites();
    EXPECT_FALSE(fs::exists(fs::symlink_status(res + "/link.jpg")));
    EXPECT_TRUE(fs::exists(outside + "/linked.jpg"));
    EXPECT_TRUE(model.removeResourceByIndex(0)); // through a linked folder: no file touched
    library->waitForWrites();
    EXPECT_TRUE(fs::exists(outside + "/x.jpg"));
    EXPECT_EQ(library->getResourceCountByCategoryID("9"), 0);
    EXPECT_EQ(zido::test::readFile(world.scratch() + "/victim.txt"), "keep");

    LVExplorerModel second;
    EXPECT_EQ(second.getRcLibrary()->getResourceCountByCategoryID("9"), 0);
}

TEST(LVExplorerModel, RecordingsAreImportedAtOnce)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    model.setCategorySelect(3, 1);
    const QString record = QString::fromStdString(explorertest::writeMp3(world.scratch(), "record.mp3", 1.0));
    const char* id = model.addRecordSource(record);
    ASSERT_NE(id, nullptr);
    CLVResource* resource = model.getRcLibrary()->getResourceByID(id);
    ASSERT_NE(resource, nullptr);
    EXPECT_STREQ(resource->getContext()->getName(), id);
    EXPECT_STREQ(resource->getCategoryID(), "2");
    EXPECT_EQ(resource->getType(), LV_RESOURCE_MUSIC);
    EXPECT_NE(resource->getResourceObject(), nullptr);
    EXPECT_TRUE(fs::exists(world.resourceDir() + "/record.mp3"));

    ASSERT_TRUE(zido::test::writeFile(world.scratch() + "/bad.mp3", "words, not sound"));
    const int before = model.getRcLibrary()->getResourceCount();
    EXPECT_EQ(model.addRecordSource(QString::fromStdString(world.scratch() + "/bad.mp3")), nullptr);
    EXPECT_EQ(model.getRcLibrary()->getResourceCount(), before);
    ASSERT_EQ(model.addResourceControl()->rowCount(), 1);
    EXPECT_EQ(model.addResourceControl()->rowState(0), LVAddResourceControl::RowState::Failed);

    model.getRcLibrary()->waitForWrites();
    LVExplorerModel second;
    EXPECT_NE(second.getRcLibrary()->getResourceByID(id), nullptr);
}

// ---- copies stopped half way --------------------------------------------------

// An import's copies carry a temporary name of this process until filed:
// killed half way, it leaves nothing under a filed name and the library as
// it was; the next start (the leftover sweep, then the library) leaves no
// copy of it at all.
TEST(ImportStopped, ImportKilledMidCopy)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
    }
    const FolderNames filed{{"kept.jpg", "lvResourceConfig.xml"}, {}};
    ASSERT_EQ(folderNames(res).shown, filed.shown);
    const std::string library = zido::test::readFile(res + "/lvResourceConfig.xml");
    eightPhotos(world.scratch() + "/in");

    const std::string ready = world.scratch() + "/ready";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("ZIDO_IMPORT_CHILD_READY=" + ready);
    env.push_back("ZIDO_IMPORT_CHILD_FILES=" + world.scratch() + "/in");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "ZIDORAZI_RESOURCES"})
        env.push_back(std::string("ZIDO_IMPORT_CHILD_") + name + "=" + std::getenv(name));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ImportChild.DISABLED_ImportsUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const bool reached = waitUntil([&] { return fs::exists(ready) || ::waitpid(child, &status, WNOHANG) == child; },
                                   120000);
    const bool halfWay = reached && fs::exists(ready);
    if (!halfWay)
        ::kill(child, SIGKILL);
    ASSERT_TRUE(halfWay) << "the child import ended with status " << status;

    // Half way: four copies done, four half written, none filed.
    FolderNames midway = folderNames(res);
    EXPECT_EQ(midway.shown, filed.shown);
    const std::string mark = ".zidotmp-" + COVFileManager::HostName() + "-" + std::to_string(child) + "-";
    int copies = 0;
    for (const std::string& name : midway.hidden)
        copies += name.find(mark) != std::string::npos && name.rfind(".zidorazi-writer.", 0) != 0;
    EXPECT_EQ(copies, 8) << ::testing::PrintToString(midway.hidden);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(folderNames(res).shown, filed.shown);
    EXPECT_EQ(zido::test::readFile(res + "/lvResourceConfig.xml"), library);

    // The next start, as the application makes it.
    COVFileManager::RemoveLeftovers(res.c_str(), COVFileManager::LeftoverPlace::BesideUserFiles);
    LVExplorerModel next;
    const FolderNames after = folderNames(res);
    EXPECT_EQ(after.shown, filed.shown);
    EXPECT_TRUE(after.hidden.empty()) << ::testing::PrintToString(after.hidden);
    EXPECT_EQ(names(next.getRcLibrary(), "9"), (std::vector<std::string>{"kept.jpg"}));
}

// A filing whose library write fails files nothing: under a file-size limit
// above the photos and below the library, on a full disk (at the library's
// writer), stopped between the naming of the copies and the write, and
// killed while its write waits for another run's lock. No
// row says done, no copy stays under a final name without an entry, and so
// it stays at the next start; the copies a stop left named are removed
// there. Nothing in the way, the same photos are filed and stay.
TEST(ImportStopped, AFilingWhoseLibraryWriteFailsLeavesNoCopyUnderAFinalName)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    const std::string libraryFile = res + "/lvResourceConfig.xml";
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
        CLVRcLibrary::Batch batch(*model.getRcLibrary());
        for (int i = 0; i < 200; ++i)
            addUserCategory(model, ("c" + std::to_string(i)).c_str(),
                            ("A category whose long name makes the library large, number " + std::to_string(i)).c_str());
    }
    const std::string library = zido::test::readFile(libraryFile);
    const FolderNames before = folderNames(res);
    const std::string in = world.scratch() + "/in";
    const QStringList photos = eightPhotos(in);
    uintmax_t largest = 0;
    for (const QString& photo : photos)
        largest = std::max(largest, fs::file_size(photo.toStdString()));
    const uintmax_t limit = library.size() / 2;
    ASSERT_LT(largest * 4, limit) << "the photos must stay well below the limit";

    struct Case {
        const char* fault;
        int exit;
    };
    const Case cases[] = {
        {"size limit", 0},
        {"full disk", 0},
        {"stop", kStoppedWhileFiling},
        {"lock held", -1}, // killed while its write waits for another run's lock
        {"lock held, then a full disk", -2}, // its write fails once the lock is let go
    };
    const std::string ready = world.scratch() + "/ready";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        zido::test::SelfProcess child{"FilingChild.DISABLED_FilesUnderAFault",
                                      {{"ZIDO_FILING_FAULT", c.fault},
                                       {"ZIDO_FILING_FILES", in},
                                       {"ZIDO_FILING_LIMIT", std::to_string(limit)},
                                       {"ZIDO_FILING_READY", ready},
                                       {"ZIDO_FILING_RESOURCES", std::getenv("ZIDORAZI_RESOURCES")}}};
        if (c.exit >= 0) {
            EXPECT_EQ(zido::test::waitExit(child.start()), c.exit);
        } else {
            fs::remove(ready);
            std::optional<LVLibraryLock> anotherRun;
            anotherRun.emplace(libraryFile, false);
            ASSERT_TRUE(anotherRun->held());
            const pid_t pid = child.start();
            int status = 0;
            ASSERT_TRUE(waitUntil([&] { return fs::exists(ready) || ::waitpid(pid, &status, WNOHANG) == pid; }, 120000));
            const bool waiting = fs::exists(ready);
            if (c.exit == -2) {
                anotherRun.reset();
                EXPECT_EQ(zido::test::waitExit(pid), 0);
            } else {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            ASSERT_TRUE(waiting) << "the child ended with status " << status;
        }
        EXPECT_TRUE(zido::test::readFile(libraryFile) == library) << "the library file changed";
        const FolderNames left = folderNames(res);
        if (c.exit == 0 || c.exit == -2) {
            EXPECT_EQ(left.shown, before.shown);
            EXPECT_TRUE(left.hidden.empty()) << ::testing::PrintToString(left.hidden);
        } else {
            // Stopped after the naming: the copies have their names, and the run's list of them says so.
            EXPECT_EQ(left.shown.size(), before.shown.size() + size_t(photos.size()))
                << ::testing::PrintToString(left.shown);
            EXPECT_EQ(std::count_if(left.hidden.begin(), left.hidden.end(),
                                    [](const std::string& name) { return name.rfind(".zidorazi-filing-", 0) == 0; }),
                      1)
                << ::testing::PrintToString(left.hidden);
        }
        // The next start, as the application makes it.
        COVFileManager::RemoveLeftovers(res.c_str(), COVFileManager::LeftoverPlace::BesideUserFiles);
        {
            LVExplorerModel next;
            EXPECT_EQ(names(next.getRcLibrary(), "9"), std::vector<std::string>{"kept.jpg"});
        }
        const FolderNames after = folderNames(res);
        EXPECT_EQ(after.shown, before.shown);
        EXPECT_TRUE(after.hidden.empty()) << ::testing::PrintToString(after.hidden);
    }

    {
        LVExplorerModel model;
        selectCategory(model, "9");
        QObject context;
        runImport(model, &context, photos, 1);
        ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow(); }));
        EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 1 + photos.size());
    }
    COVFileManager::RemoveLeftovers(res.c_str(), COVFileManager::LeftoverPlace::BesideUserFiles);
    LVExplorerModel next;
    EXPECT_EQ(next.getRcLibrary()->getResourceCountByCategoryID("9"), 1 + photos.size());
    EXPECT_EQ(folderNames(res).shown.size(), before.shown.size() + size_t(photos.size()));
    EXPECT_TRUE(folderNames(res).hidden.empty());
}

// A filing whose library write waits for another run's lock: its rows wait
// and say done only once the file holds the entries, whether the sheet
// stays or the user closes it meanwhile.
TEST(ImportStopped, AFilingWaitingForAnotherRunsLockSaysDoneOnlyOnceTheFileHoldsIt)
{
    struct Case {
        const char* fault;
        bool damaged; // a damaged photo among them: a failed row beside the waiting ones
    };
    for (const Case& c : {Case{"lock held, then let go", false}, Case{"lock held, closed, then let go", false},
                          Case{"lock held, then let go", true}}) {
        const char* fault = c.fault;
        SCOPED_TRACE(::testing::Message() << fault << (c.damaged ? ", one damaged" : ""));
        ExplorerWorld world;
        world.writeSampleList({}, {});
        const std::string res = world.resourceDir();
        const std::string libraryFile = res + "/lvResourceConfig.xml";
        {
            LVExplorerModel model;
            fileKeptPhoto(model, world);
        }
        const std::string library = zido::test::readFile(libraryFile);
        const FolderNames before = folderNames(res);
        const std::string in = world.scratch() + "/in";
        fs::create_directories(in);
        for (int i = 0; i < 2; ++i)
            explorertest::writePicture(in, "waited" + std::to_string(i) + ".jpg", 64, 48, 0x406020 + i);
        if (c.damaged) {
            ASSERT_TRUE(zido::test::writeFile(in + "/damaged.jpg", "\xff\xd8\xff not a whole photo"));
        }
        const std::string ready = world.scratch() + "/ready";
        zido::test::SelfProcess child{"FilingChild.DISABLED_FilesUnderAFault",
                                      {{"ZIDO_FILING_FAULT", fault},
                                       {"ZIDO_FILING_FILES", in},
                                       {"ZIDO_FILING_LIMIT", "0"},
                                       {"ZIDO_FILING_READY", ready},
                                       {"ZIDO_FILING_RESOURCES", std::getenv("ZIDORAZI_RESOURCES")}}};
        std::optional<LVLibraryLock> anotherRun;
        anotherRun.emplace(libraryFile, false);
        ASSERT_TRUE(anotherRun->held());
        const pid_t pid = child.start();
        int status = 0;
        ASSERT_TRUE(waitUntil([&] { return fs::exists(ready) || ::waitpid(pid, &status, WNOHANG) == pid; }, 120000));
        ASSERT_TRUE(fs::exists(ready)) << "the child ended with status " << status;
        // The child saw its rows waiting and the file as it was; it is still so.
        EXPECT_TRUE(zido::test::readFile(libraryFile) == library) << "written without the lock";
        anotherRun.reset();
        EXPECT_EQ(zido::test::waitExit(pid), 0);
        const FolderNames left = folderNames(res);
        EXPECT_EQ(left.shown.size(), before.shown.size() + 2) << ::testing::PrintToString(left.shown);
        EXPECT_TRUE(left.hidden.empty()) << ::testing::PrintToString(left.hidden);
        LVExplorerModel next;
        EXPECT_EQ(names(next.getRcLibrary(), "9").size(), 3u);
    }
}

// Two filings while another run holds the lock, the first one's sheet
// closed meanwhile: once the lock is let go the first write goes and marks
// only the filing it carried done; the second filing, whose write stops with
// the lock, keeps its rows waiting and its list. Killed there, the next
// start shows every photo the first write held, removes the second's copies
// (named by no entry) and misses no photo a row said was done.
TEST(ImportStopped, TwoFilingsWaitingForAnotherRunsLockAreDoneEachByItsOwnWrite)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    const std::string libraryFile = res + "/lvResourceConfig.xml";
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
    }
    const std::string library = zido::test::readFile(libraryFile);
    const FolderNames before = folderNames(res);
    const std::string in = world.scratch() + "/in", in2 = world.scratch() + "/in2";
    fs::create_directories(in);
    fs::create_directories(in2);
    for (int i = 0; i < 2; ++i) {
        explorertest::writePicture(in, "first" + std::to_string(i) + ".jpg", 64, 48, 0x406020 + i);
        explorertest::writePicture(in2, "second" + std::to_string(i) + ".jpg", 64, 48, 0x204060 + i);
    }
    const std::string ready = world.scratch() + "/ready", paused = world.scratch() + "/paused";
    zido::test::SelfProcess child{"FilingChild.DISABLED_FilesTwiceWhileAnotherRunHoldsTheLock",
                                  {{"ZIDO_FILING_FILES", in},
                                   {"ZIDO_FILING_FILES2", in2},
                                   {"ZIDO_FILING_READY", ready},
                                   {"ZIDO_FILING_PAUSED", paused},
                                   {"ZIDO_FILING_RESOURCES", std::getenv("ZIDORAZI_RESOURCES")}}};
    std::optional<LVLibraryLock> anotherRun;
    anotherRun.emplace(libraryFile, false);
    ASSERT_TRUE(anotherRun->held());
    const pid_t pid = child.start();
    int status = 0;
    const auto gone = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    const bool waiting = waitUntil([&] { return fs::exists(ready) || gone(); }, 120000) && fs::exists(ready);
    EXPECT_TRUE(zido::test::readFile(libraryFile) == library) << "written without the lock";
    anotherRun.reset();
    const bool stopped =
        waiting && waitUntil([&] { return fs::exists(paused) || gone(); }, 120000) && fs::exists(paused);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(waiting) << "the child did not reach its second filing: " << zido::test::readFile(ready);
    ASSERT_TRUE(stopped) << "the child's second write never stopped with the lock";
    const QStringList report = QString::fromStdString(zido::test::readFile(paused)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report.front().toStdString(), "paused") << "the child saw the second filing done before its write";

    // The next start, as the application makes it.
    COVFileManager::RemoveLeftovers(res.c_str(), COVFileManager::LeftoverPlace::BesideUserFiles);
    LVExplorerModel next;
    std::vector<std::string> shown = names(next.getRcLibrary(), "9");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"first0.jpg", "first1.jpg", "kept.jpg"}));
    for (const QString& done : report.mid(1))
        EXPECT_NE(std::find(shown.begin(), shown.end(), done.toStdString()), shown.end())
            << done.toStdString() << " said done and is missing";
    // Every file of the folder is named by an entry; nothing else is left.
    const FolderNames after = folderNames(res);
    std::set<std::string> expected = before.shown;
    expected.insert({"first0.jpg", "first1.jpg"});
    EXPECT_EQ(after.shown, expected);
    EXPECT_TRUE(after.hidden.empty()) << ::testing::PrintToString(after.hidden);
}

// Two filings wait for another run's lock, the first one's sheet closed
// meanwhile; once it is let go each of the two writes goes or fails (a full
// disk). A filing is done by the first write that carried it and went, and
// unfiled (its entries and copies gone, its rows failed with the system's
// reason) only when the last write that carried it failed: the second write
// carries the first filing too. What the file then holds is what the run
// shows, and every copy left in the folder is named by an entry.
TEST(ImportStopped, TwoWaitingFilingsAreFiledOrUnfiledByTheLastWriteThatCarriedThem)
{
    struct Case {
        const char* what;
        bool firstFails, secondFails;
        bool firstFiled, secondFiled;
    };
    const Case cases[] = {
        {"the second write fails", false, true, true, false},
        {"the first write fails", true, false, true, true},
        {"both fail", true, true, false, false},
    };
    static std::atomic<int> writes{0};
    static std::atomic<bool> failFirst{false}, failSecond{false};
    static std::optional<zido::test::FailingWrite> full;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExplorerWorld world;
        world.writeSampleList({}, {});
        const std::string res = world.resourceDir();
        const std::string libraryFile = res + "/lvResourceConfig.xml";
        LVExplorerModel model;
        // Failures the user is told of: only the last write's, which carries both filings.
        SaveFailuresCounted delegate;
        model.setDelegate(&delegate);
        fileKeptPhoto(model, world);
        const FolderNames before = folderNames(res);
        const std::string in = world.scratch() + "/in", in2 = world.scratch() + "/in2";
        fs::create_directories(in);
        fs::create_directories(in2);
        QStringList photos, photos2;
        for (int i = 0; i < 2; ++i) {
            photos << QString::fromStdString(
                explorertest::writePicture(in, "first" + std::to_string(i) + ".jpg", 64, 48, 0x406020 + i));
            photos2 << QString::fromStdString(
                explorertest::writePicture(in2, "second" + std::to_string(i) + ".jpg", 64, 48, 0x204060 + i));
        }
        LVAddResourceControl* sheet = model.addResourceControl();
        std::optional<LVLibraryLock> anotherRun;
        anotherRun.emplace(libraryFile, false);
        ASSERT_TRUE(anotherRun->held());
        QObject first, second;
        runImport(model, &first, photos, 1);
        ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible(); }));
        ASSERT_TRUE(model.getRcLibrary()->writePending());
        sheet->closeButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->isShow(); }));
        runImport(model, &second, photos2, 3);
        ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible(); }));
        ASSERT_EQ(rowsIn(sheet, LVAddResourceControl::RowState::Waiting), 2);

        // Each write that takes the lock meets the disk of its case.
        writes = 0;
        failFirst = c.firstFails;
        failSecond = c.secondFails;
        LVLibraryWriter::setLockedHook([] {
            const int n = ++writes;
            if ((n == 1 && failFirst) || (n == 2 && failSecond)) {
                if (!full)
                    full.emplace("lvResourceConfig.xml.zidotmp-", ENOSPC);
            } else {
                full.reset();
            }
        });
        // The rows as the sheet shows them when the filing's write is told:
        // a sheet whose rows are all filed closes 50 ms later and empties.
        int toldRows = -1;
        std::vector<std::string> toldWhy;
        const auto state = c.secondFiled ? LVAddResourceControl::RowState::Success
                                         : LVAddResourceControl::RowState::Failed;
        sheet->setFilingToldHook([&] {
            toldRows = rowsIn(sheet, state);
            for (int row = 0; row < sheet->rowCount(); ++row)
                toldWhy.push_back(sheet->rowWhy(row).toStdString());
        });
        anotherRun.reset();
        ASSERT_TRUE(waitUntil([&] {
            return writes >= 2 && !model.getRcLibrary()->writePending() && toldRows >= 0 &&
                   delegate.told == (c.secondFails ? 1 : 0);
        }, 60000));
        sheet->setFilingToldHook(nullptr);
        LVLibraryWriter::setLockedHook(nullptr);
        full.reset();

        EXPECT_EQ(toldRows, 2);
        EXPECT_EQ(delegate.told, c.secondFails ? 1 : 0);
        if (!c.secondFiled) {
            ASSERT_EQ(toldWhy.size(), 2u);
            for (const std::string& why : toldWhy)
                EXPECT_EQ(why, std::strerror(ENOSPC));
        }
        std::vector<std::string> filed{"kept.jpg"};
        if (c.firstFiled)
            filed.insert(filed.end(), {"first0.jpg", "first1.jpg"});
        if (c.secondFiled)
            filed.insert(filed.end(), {"second0.jpg", "second1.jpg"});
        std::sort(filed.begin(), filed.end());
        std::vector<std::string> shown = names(model.getRcLibrary(), "9");
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, filed) << "this run";
        {
            LVExplorerModel next;
            shown = names(next.getRcLibrary(), "9");
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, filed) << "the file";
        }
        std::set<std::string> copies = before.shown;
        copies.insert(filed.begin(), filed.end());
        EXPECT_EQ(folderNames(res).shown, copies);
        EXPECT_EQ(filingLists(res), 0);
    }
}

// The filing's write fails, and the worker is done with it before the main
// thread has asked whether the filing waits (held there right after handing
// the write over, as a preemption would): the failure is told a pass later.
// The sheet waits for that report and then fails its rows with the system's
// reason; neither the run nor the folder keeps the copies.
TEST(ImportStopped, AFilingWhoseFailedWriteIsToldAPassLateWaitsAndFailsItsRows)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    LVExplorerModel model;
    SaveFailuresCounted delegate;
    model.setDelegate(&delegate);
    fileKeptPhoto(model, world);
    const FolderNames before = folderNames(res);
    const std::string in = world.scratch() + "/in";
    fs::create_directories(in);
    QStringList photos;
    for (int i = 0; i < 2; ++i)
        photos << QString::fromStdString(
            explorertest::writePicture(in, "late" + std::to_string(i) + ".jpg", 64, 48, 0x406020 + i));
    LVAddResourceControl* sheet = model.addResourceControl();
    CLVRcLibrary* library = model.getRcLibrary();
    int toldFailed = -1;
    std::vector<std::string> toldWhy;
    sheet->setFilingToldHook([&] {
        toldFailed = rowsIn(sheet, LVAddResourceControl::RowState::Failed);
        for (int row = 0; row < sheet->rowCount(); ++row)
            toldWhy.push_back(sheet->rowWhy(row).toStdString());
    });
    std::optional<zido::test::FailingWrite> full;
    full.emplace("lvResourceConfig.xml.zidotmp-", ENOSPC);
    LVLibraryWriter::setHandedHook([library] {
        while (library->writePending())
            std::this_thread::yield();
    });
    QObject context;
    runImport(model, &context, photos, 1);
    ASSERT_TRUE(waitUntil([&] { return delegate.told > 0 && !sheet->filingWaits(); }, 60000));
    LVLibraryWriter::setHandedHook(nullptr);
    full.reset();
    sheet->setFilingToldHook(nullptr);

    EXPECT_EQ(toldFailed, 2) << "the sheet did not wait for its write's report";
    ASSERT_EQ(toldWhy.size(), 2u);
    for (const std::string& why : toldWhy)
        EXPECT_EQ(why, std::strerror(ENOSPC));
    EXPECT_EQ(names(library, "9"), std::vector<std::string>{"kept.jpg"}) << "this run";
    EXPECT_EQ(folderNames(res).shown, before.shown);
    EXPECT_EQ(filingLists(res), 0);
    LVExplorerModel next;
    EXPECT_EQ(names(next.getRcLibrary(), "9"), std::vector<std::string>{"kept.jpg"}) << "the file";
}

// The application quits while the filing's write waits for another run's
// lock, held for good: the quit ends with the lock still held, the copies
// stay with the changes kept aside beside the library, and once the lock is
// let go the next start files every photo.
TEST(ImportStopped, AQuitWhileTheFilingWaitsForAnotherRunsLockLosesNoPhoto)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    const std::string libraryFile = res + "/lvResourceConfig.xml";
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
    }
    const std::string library = zido::test::readFile(libraryFile);
    const FolderNames before = folderNames(res);
    const std::string in = world.scratch() + "/in";
    const QStringList photos = eightPhotos(in);
    std::optional<LVLibraryLock> anotherRun;
    anotherRun.emplace(libraryFile, false);
    ASSERT_TRUE(anotherRun->held());
    zido::test::SelfProcess child{"FilingChild.DISABLED_FilesUnderAFault",
                                  {{"ZIDO_FILING_FAULT", "lock held, then a quit"},
                                   {"ZIDO_FILING_FILES", in},
                                   {"ZIDO_FILING_LIMIT", "0"},
                                   {"ZIDO_FILING_READY", world.scratch() + "/ready"},
                                   {"ZIDO_FILING_RESOURCES", std::getenv("ZIDORAZI_RESOURCES")}}};
    const pid_t pid = child.start();
    int status = -1;
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the quit did not end while another run held the lock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(zido::test::readFile(libraryFile) == library) << "written without the lock";
    const FolderNames left = folderNames(res);
    EXPECT_EQ(left.shown.size(), before.shown.size() + size_t(photos.size())) << ::testing::PrintToString(left.shown);
    ASSERT_EQ(left.hidden.size(), 1u) << ::testing::PrintToString(left.hidden);
    EXPECT_EQ(left.hidden.begin()->rfind(".lvResourceConfig.pending-", 0), 0u) << *left.hidden.begin();

    anotherRun.reset();
    COVFileManager::RemoveLeftovers(res.c_str(), COVFileManager::LeftoverPlace::BesideUserFiles);
    {
        LVExplorerModel next;
        EXPECT_EQ(next.getRcLibrary()->getResourceCountByCategoryID("9"), 1 + photos.size());
    }
    EXPECT_EQ(folderNames(res).shown, left.shown);
    EXPECT_TRUE(folderNames(res).hidden.empty()) << ::testing::PrintToString(folderNames(res).hidden);
}

// A start settles what a run stopped while filing listed: only a copy that
// is still the very file that run wrote and that no entry of the library
// names goes. A live run's list, another machine's, and every list while
// the library cannot be read whole stay as they are.
TEST(ImportStopped, AStartRemovesOnlyTheListedCopiesItCanProveUnfiled)
{
    const std::string folder = zido::test::makeTempFolder("filing");
    const std::string library = folder + "/lvResourceConfig.xml";
    const std::string wholeLibrary =
        "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">"
        "<Resource id=\"1\"><ResourceContext path=\"named.jpg\"/></Resource>"
        "<Resource id=\"2\"><ResourceContext path=\"./~dotted.jpg\"/></Resource></VozudodivResource>\n";
    struct Copy {
        const char* what;
        std::string name;
        bool removed;
    };
    const Copy copies[] = {
        {"named by no entry", "unnamed.jpg", true},
        {"a name holding a line break", "two\nlines.jpg", true},
        {"named by an entry", "named.jpg", false},
        {"named by an entry through \"./\"", "~dotted.jpg", false},
        {"replaced by another file since", "replaced.jpg", false},
        {"written to since", "changed.jpg", false},
    };
    // A list as a killed run of this machine leaves it: its lock is free.
    const auto writeList = [&](const std::string& name, bool cutLast) {
        std::string records;
        for (const Copy& c : copies) {
            LVCopyMark mark;
            if (!LVMarkOf(folder + "/" + c.name, &mark))
                ADD_FAILURE() << c.name;
            records += std::to_string(mark.device) + " " + std::to_string(mark.inode) + " " + std::to_string(mark.size) +
                       " " + std::to_string(mark.modifiedNs) + " " + c.name + '\0';
        }
        records += "1 2 3 4 never named.jpg"; // the next name, cut by the kill
        records += cutLast ? std::string() : std::string(1, '\0');
        EXPECT_TRUE(zido::test::writeFile(folder + "/" + name, records));
    };
    const std::string ours = ".zidorazi-filing-" + COVFileManager::HostName() + "-4000000-Ab3dE9";
    const std::string elsewhere = ".zidorazi-filing-another.host-4000000-Ab3dE9";
    // A machine whose name begins with this one's.
    const std::string alike = ".zidorazi-filing-" + COVFileManager::HostName() + "-b-4000000-Ab3dE9";
    const auto prepare = [&](const std::string& libraryText) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(zido::test::writeFile(library, libraryText));
        for (const Copy& c : copies)
            ASSERT_TRUE(zido::test::writeFile(folder + "/" + c.name, "the bytes the run copied"));
        writeList(ours, true);
        writeList(elsewhere, false);
        writeList(alike, false);
        // After the listing: another file in the place of one, more bytes in another.
        ASSERT_TRUE(zido::test::writeFile(folder + "/replaced.tmp", "the bytes the run copied"));
        fs::rename(folder + "/replaced.tmp", folder + "/replaced.jpg");
        ASSERT_TRUE(zido::test::writeFile(folder + "/changed.jpg", "the bytes the run copied, and more"));
    };
    const auto present = [&](const std::string& name) { return fs::exists(fs::symlink_status(folder + "/" + name)); };

    prepare(wholeLibrary);
    EXPECT_EQ(LVFilingHold::settleKilledFilings(folder, library), 2);
    for (const Copy& c : copies)
        EXPECT_EQ(present(c.name), !c.removed) << c.what;
    EXPECT_FALSE(present(ours)) << "the settled list stays";
    EXPECT_TRUE(present(elsewhere)) << "another machine's list went";
    EXPECT_TRUE(present(alike)) << "a list of a machine named alike went";

    // The library file cannot be read whole: nothing goes, the list stays.
    prepare(wholeLibrary.substr(0, wholeLibrary.size() / 2));
    EXPECT_EQ(LVFilingHold::settleKilledFilings(folder, library), 0);
    for (const Copy& c : copies)
        EXPECT_TRUE(present(c.name)) << c.what;
    EXPECT_TRUE(present(ours));

    // A live run's list: its lock is held, nothing of it goes.
    prepare(wholeLibrary);
    fs::remove(folder + "/" + ours);
    {
        LVFilingHold live(folder);
        ASSERT_TRUE(live.held());
        LVCopyMark mark;
        ASSERT_TRUE(LVMarkOf(folder + "/unnamed.jpg", &mark));
        ASSERT_TRUE(live.list({{"unnamed.jpg", mark}}));
        EXPECT_EQ(LVFilingHold::settleKilledFilings(folder, library), 0);
        EXPECT_TRUE(present("unnamed.jpg"));
    }
    // Its end takes the list along: nothing is left to settle.
    EXPECT_EQ(LVFilingHold::settleKilledFilings(folder, library), 0);
    EXPECT_TRUE(present("unnamed.jpg"));
}

// Stopped half way and quit: the run's copies, done or half written, go with
// the model; nothing was filed and the library is as it was.
TEST(ImportStopped, ImportCancelledHalfWay)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    auto model = std::make_unique<LVExplorerModel>();
    fileKeptPhoto(*model, world);
    const std::set<std::string> filed{"kept.jpg", "lvResourceConfig.xml"};
    const std::string library = zido::test::readFile(res + "/lvResourceConfig.xml");

    auto copier = std::make_unique<HalfwayCopy>(4);
    HalfwayCopy* halfway = copier.get();
    model->addResourceControl()->setFileCopy(std::move(copier));
    model->showAddResourceWindow(nullptr);
    QObject context;
    {
        LVImportRun run(model.get(), &context, eightPhotos(world.scratch() + "/in"), 1, {}, {});
        run.start();
        ASSERT_TRUE(waitUntil(
            [&] { return copiedRows(model->addResourceControl()) == 4 && halfway->halfWritten == 4; }, 60000));
        EXPECT_EQ(folderNames(res).shown, filed);
        // Eight copies and the file through which the run holds them.
        const std::set<std::string> hidden = folderNames(res).hidden;
        EXPECT_EQ(hidden.size(), 9u);
        EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(),
                                [](const std::string& name) { return name.rfind(".zidorazi-writer.", 0) == 0; }),
                  1);
    } // the run is cancelled
    EXPECT_EQ(folderNames(res).shown, filed);
    model.reset(); // quit
    const FolderNames after = folderNames(res);
    EXPECT_EQ(after.shown, filed);
    EXPECT_TRUE(after.hidden.empty()) << ::testing::PrintToString(after.hidden);
    EXPECT_EQ(zido::test::readFile(res + "/lvResourceConfig.xml"), library);
    LVExplorerModel next;
    EXPECT_EQ(names(next.getRcLibrary(), "9"), (std::vector<std::string>{"kept.jpg"}));
}

// A copy is filed under the name picked for it, or the next free one when a
// file took that name meanwhile; nothing is written over.
TEST_F(ImportIntoTrip, AFileMadeAtThePickedNameMeanwhileIsNeverWrittenOver)
{
    auto copier = std::make_unique<HoldingCopy>();
    HoldingCopy* holding = copier.get();
    model.addResourceControl()->setFileCopy(std::move(copier));
    model.showAddResourceWindow(nullptr);
    const QString a = QString::fromStdString(explorertest::writePicture(world.scratch(), "a.jpg", 8, 8, 0xff0000));
    EXPECT_EQ(model.copyFile(a, true, 0).toStdString(), world.resourceDir() + "/a.jpg");
    ASSERT_EQ(holding->held.size(), 1u);
    EXPECT_NE(holding->held[0].destination, world.resourceDir() + "/a.jpg"); // a temporary name until filed
    EXPECT_FALSE(fs::exists(world.resourceDir() + "/a.jpg"));
    ASSERT_TRUE(zido::test::writeFile(world.resourceDir() + "/a.jpg", "the user's own"));
    holding->releaseAll();
    model.setCanClose(true);
    ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow(); }));
    EXPECT_EQ(zido::test::readFile(world.resourceDir() + "/a.jpg"), "the user's own");
    EXPECT_EQ(paths(model.getRcLibrary(), "9"), (std::vector<std::string>{"(1)a.jpg"}));
    EXPECT_EQ(zido::test::readFile(world.resourceDir() + "/(1)a.jpg"), zido::test::readFile(a.toStdString()));
}

// No start removes a file under a filed name, whatever the library file says:
// missing, cut short, with an entry or a layout this version cannot read, or
// written back by a second instance that never saw the newest import. Two
// starts each, since a start writes the library back. What this version
// cannot read is kept aside before it is written over.
TEST(ImportStopped, FiledCopiesStayAtEveryStartWhateverTheLibrary)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    const std::string res = world.resourceDir();
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
    }
    const std::string whole = zido::test::readFile(res + "/lvResourceConfig.xml");
    const size_t firstEntry = whole.find("<Resource ");
    const size_t rootEnd = whole.rfind("</VozudodivResource>");
    ASSERT_NE(firstEntry, std::string::npos) << whole;
    ASSERT_NE(rootEnd, std::string::npos) << whole;
    const std::string head = whole.substr(0, firstEntry), entries = whole.substr(firstEntry, rootEnd - firstEntry);
    std::string laterVersion = whole;
    laterVersion.replace(laterVersion.find("version=\"2.0\""), 13, "version=\"3.0\"");
    std::string elementFirst = whole; // as a later version may write an entry
    elementFirst.replace(elementFirst.find("<ResourceContext"), 0, "<Tags/>");
    const struct {
        const char* what;
        std::string library; // empty: no library file
        bool keptAside;
    } cases[] = {
        {"whole", whole, false},
        {"missing", "", false},
        {"cut short", whole.substr(0, whole.size() / 2), true},
        {"an element before an entry's context", elementFirst, true},
        {"entries wrapped in an unknown element", head + "<Shelf>" + entries + "</Shelf></VozudodivResource>", true},
        {"version 3.0", laterVersion, true},
        {"an empty root", "<VozudodivResource version=\"2.0\"/>", false},
    };
    const char* copies[] = {"kept.jpg", "orphan.jpg", "(1)song.mp3", "notes.txt", "album/inner.jpg"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(res);
        fs::create_directories(res + "/album");
        if (!c.library.empty()) {
            ASSERT_TRUE(zido::test::writeFile(res + "/lvResourceConfig.xml", c.library));
        }
        explorertest::writePicture(res, "kept.jpg", 8, 8, 0x123456);
        explorertest::writePicture(res, "orphan.jpg", 8, 8, 0x654321); // named by no entry
        explorertest::writeMp3(res, "(1)song.mp3");
        ASSERT_TRUE(zido::test::writeFile(res + "/notes.txt", "not a copy"));
        explorertest::writePicture(res + "/album", "inner.jpg", 8, 8, 0x111111);
        for (int start = 0; start < 2; ++start) {
            LVExplorerModel model;
            addUserCategory(model, "x", "Written"); // a change writes the library at once
            for (const char* name : copies)
                EXPECT_TRUE(fs::exists(res + "/" + name)) << "start " << start << ": " << name;
        }
        for (const char* name : copies)
            EXPECT_TRUE(fs::exists(res + "/" + name)) << name;
        EXPECT_EQ(fs::exists(res + "/lvResourceConfig (damaged).xml"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(zido::test::readFile(res + "/lvResourceConfig (damaged).xml"), c.library);
        }
        EXPECT_FALSE(fs::exists(res + "/lvResourceConfig (damaged 2).xml"));
    }

    // Two instances on one library: B, started before A's import, quits last
    // and writes back its older list. A's photo stays, and so it does at the
    // next starts.
    fs::remove_all(res);
    {
        LVExplorerModel model;
        fileKeptPhoto(model, world);
    }
    {
        auto a = std::make_unique<LVExplorerModel>();
        auto b = std::make_unique<LVExplorerModel>();
        selectCategory(*a, "9");
        ASSERT_NE(a->addResource(QString::fromStdString(
                      explorertest::writePicture(world.scratch(), "new.jpg", 8, 8, 0x445566))),
                  nullptr);
        a.reset();
        b.reset();
    }
    for (int start = 0; start < 2; ++start) {
        LVExplorerModel model;
        addUserCategory(model, "y", "Later");
        for (const char* name : {"kept.jpg", "new.jpg"})
            EXPECT_TRUE(fs::exists(res + "/" + name)) << "start " << start << ": " << name;
    }
}
