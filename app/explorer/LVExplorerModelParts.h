#pragma once
// What the explorer model's sources share: the filings' state and the
// sentence of a copy the folder would not name. Private to LVExplorerModel's
// sources.
#include "LVExplorerModel.h"
#include "LVFilingHold.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace LVExplorerModelParts {

// A copy the resource folder would not name, in a sentence for its row.
inline QString unfiledSentence(const QString& reason)
{
    return LVExplorerModel::tr("The resource folder cannot give the copy its name (%1); it is not in the library.")
        .arg(reason);
}

} // namespace LVExplorerModelParts

// What one filing knows of its copies, by their place in its list.
struct LVExplorerModel::FilingState {
    std::vector<LVCopyMark> marks;
    std::vector<std::string> names; // the names picked for ours
    std::set<std::string> picked;
    std::unique_ptr<LVFilingHold> hold;
    struct Entered {
        CLVResource* resource;
        std::string file;
        size_t index;
    };
    std::vector<Entered> entered;
    std::vector<LVUnfiledCopy> failed;
    void fail(Filing& copy, const QString& words, const QString& sentence)
    {
        failed.push_back({copy.row.empty() ? copy.copy : copy.row, words, sentence});
        copy.enter = nullptr;
    }
};

// A sheet's filing whose copies a worker names.
struct LVExplorerModel::Naming {
    std::vector<Filing> copies;
    FilingState state;
    std::map<std::string, std::string> unfiled; // what the filing did not take
    std::atomic<bool> stop{false};
    uint64_t run = 0;
    std::thread worker;
    // Once named, entered on the main thread a part at a time, in one batch
    // of the library: one write, and no pass of the window waits for all.
    std::optional<CLVRcLibrary::Batch> batch;
    size_t next = 0; // the first copy not entered yet
};

// A filing whose write has not gone yet, its names still listed.
struct LVExplorerModel::WaitingFiling {
    std::vector<Filing> copies;
    FilingState state;
    uint64_t write; // the library write that carries it (CLVRcLibrary::lastWrite)
};
