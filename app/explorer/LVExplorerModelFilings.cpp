// The filings of the import's copies: their names listed and taken (on a
// worker for a large one), their entries made a part at a time, and the
// filings kept until the library's write that carries them is told.
#include "LVExplorerModel.h"
#include "LVExplorerModelParts.h"

#include "LVFilingHold.h"
#include "LVRemovedFiles.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"

#include <OVUI/OVMainThread.h>

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace LVExplorerModelParts;

namespace {

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool LVExplorerModel::LVAddResourceDelegate_nameCopiesAside(LVAddResourceControl*, std::function<void()> named)
{
    if (m_naming || m_addResourceDic.size() < m_namingAsideFrom)
        return false;
    m_naming = std::make_unique<Naming>();
    Naming* naming = m_naming.get();
    naming->run = ++m_namingRuns;
    // The worker is joined before the model goes (enterNamed).
    naming->worker = std::thread([this, naming, recorded = takeRecorded(), named = std::move(named)]() mutable {
        naming->copies = filingsOf(recorded);
        nameCopies(naming->copies, naming->state, &naming->stop);
        naming->unfiled = std::move(recorded.unfiled);
        OVPerformOnMainThread(this, [this, run = naming->run, named = std::move(named)] { enterSome(run, named); });
    });
    return true;
}

void LVExplorerModel::enterSome(uint64_t run, const std::function<void()>& named)
{
    if (!m_naming || m_naming->run != run)
        return;
    Naming& naming = *m_naming;
    startEntering(naming);
    const size_t end = std::min(naming.copies.size(), naming.next + m_enteredAtOnce);
    enterRange(naming.copies, naming.state, naming.next, end);
    naming.next = end;
    if (naming.next < naming.copies.size())
        OVPerformOnMainThread(this, [this, run, named] { enterSome(run, named); });
    else
        named();
}

void LVExplorerModel::startEntering(Naming& naming)
{
    if (naming.batch)
        return;
    naming.worker.join();
    m_unfiledCopies.merge(naming.unfiled);
    naming.state.entered.reserve(naming.copies.size());
    naming.batch.emplace(m_library);
}

std::vector<LVUnfiledCopy> LVExplorerModel::LVAddResourceDelegate_fileCopies(LVAddResourceControl*)
{
    const size_t waiting = m_waitingFilings.size();
    std::vector<LVUnfiledCopy> unfiled = m_naming ? enterNamed() : fileRecordedCopies();
    m_sheetFilingWaits = m_waitingFilings.size() > waiting;
    m_sheetFilingWrite = m_sheetFilingWaits ? m_waitingFilings.back()->write : 0;
    return unfiled;
}

std::vector<LVUnfiledCopy> LVExplorerModel::enterNamed()
{
    const std::unique_ptr<Naming> naming = std::move(m_naming);
    startEntering(*naming);
    enterRange(naming->copies, naming->state, naming->next, naming->copies.size());
    const int writeFailures = m_writeFailures;
    naming->batch.reset(); // the write
    std::vector<LVUnfiledCopy> failed =
        enteredCopies(std::move(naming->copies), std::move(naming->state), writeFailures);
    // Copies recorded while those were named go in a filing of their own.
    std::vector<LVUnfiledCopy> more = fileRecordedCopies();
    failed.insert(failed.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return failed;
}

LVExplorerModel::Recorded LVExplorerModel::takeRecorded()
{
    Recorded recorded;
    recorded.copies = std::exchange(m_addResourceDic, {});
    recorded.rows = std::exchange(m_rowOfCopy, {});
    recorded.unfiled = std::exchange(m_unfiledCopies, {});
    if (const CLVResourceCategory* category = getSelectCategory())
        recorded.categoryID = category->getID();
    return recorded;
}

std::vector<LVExplorerModel::Filing> LVExplorerModel::filingsOf(Recorded& recorded)
{
    using Copy = std::pair<const std::string, std::pair<int64_t, QString>>;
    std::vector<const Copy*> order;
    order.reserve(recorded.copies.size());
    for (const Copy& copy : recorded.copies)
        order.push_back(&copy);
    std::stable_sort(order.begin(), order.end(),
                     [](const Copy* a, const Copy* b) { return a->second.first < b->second.first; });
    // Copies at or past the category's end (a run's mostly are) are
    // appended: an insert walks the whole library, which for a large run
    // would cost each copy more the more there are. The category is looked
    // up as they are entered: it may have gone meanwhile.
    struct Into {
        std::string categoryID;
        int64_t count = -1; // its entries, once the first is entered
    };
    const auto into = std::make_shared<Into>(Into{recorded.categoryID});
    std::vector<Filing> filings;
    filings.reserve(order.size());
    for (const Copy* copy : order) {
        Filing filing;
        filing.copy = copy->first;
        filing.destination = copy->first;
        if (const auto temp = recorded.unfiled.find(copy->first); temp != recorded.unfiled.end()) {
            filing.destination = std::move(temp->second);
            recorded.unfiled.erase(temp); // filed or removed now
        } else {
            filing.ours = false;
        }
        const auto row = recorded.rows.find(copy->first);
        filing.row = row != recorded.rows.end() ? row->second : copy->first;
        filing.enter = [this, into, position = copy->second.first, name = copy->second.second, named = filing.ours,
                        id = std::string(LVCreateID())](const std::string& file) -> CLVResource* {
            const CLVResourceCategory* category = m_library.getCategoryByID(into->categoryID.c_str());
            if (!category)
                return nullptr;
            if (into->count < 0)
                into->count = m_library.getResourceCountByCategoryID(category->getID());
            CLVResource* resource = enterCopy(file, position >= into->count ? -1 : position, name, named, category, id);
            into->count += resource != nullptr;
            return resource;
        };
        filings.push_back(std::move(filing));
    }
    return filings;
}

std::vector<LVUnfiledCopy> LVExplorerModel::fileRecordedCopies()
{
    if (m_addResourceDic.empty()) {
        m_rowOfCopy.clear();
        return {};
    }
    Recorded recorded = takeRecorded();
    std::vector<Filing> filings = filingsOf(recorded);
    m_unfiledCopies.merge(recorded.unfiled);
    return fileCopies(std::move(filings));
}

std::vector<LVUnfiledCopy> LVExplorerModel::fileCopies(std::vector<Filing> copies)
{
    FilingState state;
    nameCopies(copies, state, nullptr);
    return enterCopies(std::move(copies), std::move(state));
}

void LVExplorerModel::nameCopies(std::vector<Filing>& copies, FilingState& state, const std::atomic<bool>* stop) const
{
    listNames(copies, state, stop);
    for (size_t i = 0; i < copies.size(); ++i) {
        Filing& copy = copies[i];
        if (!copy.enter || !copy.ours)
            continue;
        if (stop && stop->load()) {
            dropUnnamed(copy, state);
            continue;
        }
        int error = 0;
        std::string file = nameCopy(copy.copy, state.names[i], state.marks[i], *state.hold, state.picked, &error);
        if (file.empty()) {
            state.fail(copy, tr("Cannot be filed"),
                       unfiledSentence(QString::fromStdString(lvxml::systemReason(error))));
            continue;
        }
        state.names[i] = std::move(file);
    }
}

std::vector<LVUnfiledCopy> LVExplorerModel::enterCopies(std::vector<Filing> copies, FilingState state)
{
    state.entered.reserve(copies.size());
    int writeFailures = 0;
    {
        CLVRcLibrary::Batch batch(m_library);
        enterRange(copies, state, 0, copies.size());
        writeFailures = m_writeFailures;
    }
    return enteredCopies(std::move(copies), std::move(state), writeFailures);
}

void LVExplorerModel::enterRange(std::vector<Filing>& copies, FilingState& state, size_t from, size_t end)
{
    for (size_t i = from; i < end; ++i) {
        Filing& copy = copies[i];
        if (!copy.enter)
            continue;
        const std::string& file = copy.ours ? state.names[i] : copy.copy;
        if (CLVResource* resource = copy.enter(file)) {
            // The copy as this run made it: its mark, taken before it was
            // named (the naming keeps it). A copy made elsewhere is looked at now.
            const LVCopyMark& mark = state.marks[i];
            m_library.noteFileSeen(resource->getID(), copy.ours ? LVFileMark(mark.device, mark.inode, mark.size,
                                                                             mark.modifiedNs)
                                                                : LVFileMark(file));
            state.entered.push_back({resource, file, i});
            continue;
        }
        // Ours, and named by no entry: it would only wait for the next start.
        if (copy.ours && ::unlink(file.c_str()) == 0)
            COVObject::LogMessage(OV_LOG_WARNING, "Import: %s could not be filed; its copy is removed", file.c_str());
        state.fail(copy, tr("Cannot be filed"), tr("The library cannot take this copy here; it is not in the library."));
    }
}

std::vector<LVUnfiledCopy> LVExplorerModel::enteredCopies(std::vector<Filing> copies, FilingState state,
                                                          int writeFailures)
{
    // A failure the batch's write told at once (writeFailures: before it).
    if (m_writeFailures != writeFailures) {
        unfileAfterFailedWrite(copies, state);
    } else if (m_library.lastWrite() > m_library.toldWrite() && !state.entered.empty()) {
        // The batch's write is not told yet (the worker may be done with it,
        // its outcome still on its way): the names stay listed until it is.
        std::vector<LVUnfiledCopy> failed = std::exchange(state.failed, {});
        m_waitingFilings.push_back(
            std::make_unique<WaitingFiling>(WaitingFiling{std::move(copies), std::move(state), m_library.lastWrite()}));
        return failed;
    }
    return std::move(state.failed);
}

void LVExplorerModel::dropUnnamed(Filing& copy, FilingState& state)
{
    if (::unlink(copy.copy.c_str()) == 0)
        COVObject::LogMessage(OV_LOG_INFO, "Import: the unfiled copy for %s is removed", copy.destination.c_str());
    state.fail(copy, tr("Not filed"), tr("The program ended before this copy was filed; it is not in the library."));
}

void LVExplorerModel::listNames(std::vector<Filing>& copies, FilingState& state, const std::atomic<bool>* stop) const
{
    // The names ours will take, and what they are, listed before any is
    // taken: a stop before the library holds them leaves them to the next
    // start to remove.
    state.marks.resize(copies.size());
    state.names.resize(copies.size());
    std::vector<std::pair<std::string, LVCopyMark>> listed;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!copies[i].ours || !copies[i].enter)
            continue;
        if (stop && stop->load()) {
            dropUnnamed(copies[i], state);
            continue;
        }
        if (!LVMarkOf(copies[i].copy, &state.marks[i])) {
            state.fail(copies[i], tr("Cannot be filed"),
                       unfiledSentence(QString::fromStdString(lvxml::systemReason(errno))));
            continue;
        }
        state.names[i] = freeName(copies[i].destination, state.picked);
        state.picked.insert(state.names[i]);
        listed.emplace_back(fileNameOf(state.names[i]), state.marks[i]);
    }
    if (listed.empty())
        return;
    state.hold = std::make_unique<LVFilingHold>(m_resourceDir);
    if (state.hold->held() && state.hold->list(listed))
        return;
    const QString reason = QString::fromStdString(lvxml::systemReason(errno));
    COVObject::LogMessage(OV_LOG_ERROR, "Import: the names of the copies cannot be noted (%s); none is filed",
                          reason.toUtf8().constData());
    for (Filing& copy : copies)
        if (copy.ours && copy.enter) {
            ::unlink(copy.copy.c_str());
            state.fail(copy, reason, unfiledSentence(reason));
        }
}

LVExplorerModel::WaitingFilings::iterator LVExplorerModel::carriedBy(uint64_t write)
{
    // In the order of their writes.
    return std::find_if(m_waitingFilings.begin(), m_waitingFilings.end(),
                        [write](const std::unique_ptr<WaitingFiling>& filing) { return filing->write > write; });
}

void LVExplorerModel::filingsWritten(uint64_t write)
{
    // The file holds the filings that write carried: their lists go. Those
    // of a later write wait for it.
    const auto end = carriedBy(write);
    auto done = std::make_shared<WaitingFilings>(std::make_move_iterator(m_waitingFilings.begin()),
                                                 std::make_move_iterator(end));
    m_waitingFilings.erase(m_waitingFilings.begin(), end);
    for (const auto& filing : *done)
        if (filing->state.hold)
            filing->state.hold->removeList();
    // The rest goes on a worker: thousands of small blocks for a large
    // filing, whose gathering by the allocator would hold the window, and
    // the list's file, whose close may wait for the disk.
    if (!done->empty())
        QThreadPool::globalInstance()->start([done] { done->clear(); });
    if (m_sheetFilingWrite && m_sheetFilingWrite <= write) {
        m_sheetFilingWrite = 0;
        if (m_addResourceControl)
            m_addResourceControl->filingWritten();
    }
}

void LVExplorerModel::filingsFailed(uint64_t write)
{
    // A later write carries them too (it holds every change made before
    // it): they wait for its own report, which may still be on its way
    // after the write itself has ended.
    if (m_library.lastWrite() > write)
        return;
    const auto end = carriedBy(write);
    WaitingFilings carried(std::make_move_iterator(m_waitingFilings.begin()), std::make_move_iterator(end));
    m_waitingFilings.erase(m_waitingFilings.begin(), end);
    // Taken first: the unfiling writes the library, and that write's report
    // must not read the sheet's rows as filed.
    const bool sheets = m_sheetFilingWrite && m_sheetFilingWrite <= write;
    if (sheets)
        m_sheetFilingWrite = 0;
    std::vector<LVUnfiledCopy> failed;
    for (const auto& filing : carried) {
        unfileAfterFailedWrite(filing->copies, filing->state);
        failed.insert(failed.end(), filing->state.failed.begin(), filing->state.failed.end());
    }
    // Their rows, while the sheet still shows them.
    if (sheets && m_addResourceControl)
        m_addResourceControl->filingFailed(failed);
}

void LVExplorerModel::unfileAfterFailedWrite(std::vector<Filing>& copies, FilingState& state)
{
    if (state.entered.empty())
        return;
    // The library file does not hold them: neither does this run, nor the folder.
    const std::string why = m_library.lastSaveFailure();
    const QString reason = why.empty() ? tr("Not saved") : QString::fromStdString(why);
    {
        // By the very entries made, whatever their IDs.
        CLVRcLibrary::Batch batch(m_library);
        for (const FilingState::Entered& e : state.entered)
            for (int i = m_library.getResourceCount() - 1; i >= 0; --i)
                if (m_library.getResourceByIndex(i) == e.resource) {
                    m_library.removeResourceByIndex(i);
                    break;
                }
    }
    removeFiledCopies(copies, state);
    for (const FilingState::Entered& e : state.entered)
        state.fail(copies[e.index], reason,
                   tr("The library file cannot be written (%1); the copy is not in the library.").arg(reason));
}

void LVExplorerModel::removeFiledCopies(const std::vector<Filing>& copies, const FilingState& state)
{
    for (const FilingState::Entered& e : state.entered) {
        LVCopyMark now;
        if (copies[e.index].ours && LVMarkOf(e.file, &now) && now == state.marks[e.index] &&
            ::unlink(e.file.c_str()) == 0)
            COVObject::LogMessage(OV_LOG_WARNING,
                                  "Import: the library file holding %s could not be written; its copy is removed",
                                  e.file.c_str());
    }
}

std::string LVExplorerModel::freeName(const std::string& destination, const std::set<std::string>& picked)
{
    // The destination was free when it was picked; another copy, or the
    // user, may have taken it since.
    // Taken: any entry there, a link to nothing too (one look, not through
    // links: a filing of thousands makes one for each copy).
    const QFileInfo wanted(QString::fromStdString(destination));
    const std::string folder = wanted.absolutePath().toStdString() + '/';
    const std::string fileName = wanted.fileName().toStdString();
    std::string name = fileName;
    for (int n = 1;; ++n) {
        std::string target = folder + name;
        struct stat st;
        if (!picked.count(target) && ::lstat(target.c_str(), &st) != 0)
            return target;
        name = "(" + std::to_string(n) + ")" + fileName;
    }
}

std::string LVExplorerModel::nameCopy(const std::string& temp, const std::string& name, const LVCopyMark& mark,
                                      LVFilingHold& hold, std::set<std::string>& picked, int* error)
{
    // Never over an existing file: a name taken meanwhile gives way to the
    // next free one, listed before it is taken.
    std::string target = name;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (COVFileManager::RenameNoReplace(temp.c_str(), target.c_str()))
            return target;
        if (errno != EEXIST)
            break;
        target = freeName(name, picked);
        picked.insert(target);
        if (!hold.list({{fileNameOf(target), mark}}))
            break;
    }
    const int why = errno;
    COVObject::LogMessage(OV_LOG_ERROR, "Import: the copy %s cannot be named %s: %s", temp.c_str(), name.c_str(),
                          std::strerror(why));
    ::unlink(temp.c_str());
    *error = why;
    return {};
}
