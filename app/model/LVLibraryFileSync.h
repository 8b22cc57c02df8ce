#pragma once
// What a run knows of its library file, so that its writes carry only its
// own changes (a home shared by two machines: each has its own
// single-instance lock). Every write is made under the lock beside the file
// (LVLibraryLock), from the file as it then stands:
// - entries this run added, changed (a name, a category) or placed (moved
//   in the order) since its last read or write are written as this run has
//   them; placed ones go after the entry before them in this run's order;
//   one another run changed too keeps the other's changes in the fields
//   this run left as they were (a title here, a category there);
// - entries this run removed are left out, unless another run changed one
//   since: that one is kept;
// - every other entry is written as the file has it, and one this run holds
//   unchanged but the file no longer has was removed by another run; so is
//   one this run changed whose file that run's removal took, or whose file
//   is no longer the one this run saw it name, or an entry another run made
//   since names (a new photo took the freed name, its entry maybe not
//   written yet);
// - a category either run removed stays while an entry written is filed in
//   it, so that no photo is left in a category no view shows.
// Entries are told apart by element ("Resource", "Category") and id; an
// entry's change is seen by its stored form, so one made in place counts.
// Entries this run did not take at start (a file gone, an entry it cannot
// read) count as its removals. A file that cannot be read whole is merged as
// far as it reads, and no removal is inferred from it. The state is guarded:
// writes run on a worker while the main thread changes the library.
#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

class LVLibraryFileSync {
public:
    // At start: every entry of the file (its root element), then this run's
    // own entries as taken from it.
    void noteRead(xmlNode* fileRoot);
    void noteHeld(xmlNode* ownRoot);
    // This run put the entry at a new place in the order. Returns the change's
    // number: a write of entries made after it covers it.
    uint64_t notePlaced(const char* element, const char* id);
    uint64_t lastPlacement() const;
    // The file of this run's resource entry id as this run saw it last
    // (LVFileMark): at the start, as an import names its copy. Empty: not
    // known.
    void noteSeen(const std::string& id, std::string mark);
    void noteSeen(std::unordered_map<std::string, std::string> marks);
    // The mark noted for id; empty when none was.
    std::string seenMark(const std::string& id) const;
    // Whether an entry of the file or of this run has this id.
    bool knows(const char* id) const;
    // The stored forms of the entries of a document's root, by key.
    using EntryForms = std::map<std::string, std::string>;
    static EntryForms formsOf(xmlDocPtr doc);
    // Whether own (this run's entries now, ownForms their forms) holds a
    // change not yet written.
    bool hasChanges(const EntryForms& ownForms) const;

    // The document to write: own's changes applied to the file at path,
    // which the caller holds the lock on. *whole: false when the file there
    // could not be read whole. placement: lastPlacement() when own was made.
    // fileOf gives a resource entry's file, its full path (empty: unsafe):
    // an entry another run removed whose file is gone is not written back,
    // nor one whose file an entry another run made since names (the
    // removal freed the name and a new photo took it): this run's change
    // of it goes.
    // forms (optional) gets the stored forms of own's entries and of the
    // document's, for noteWritten.
    struct Forms {
        std::map<std::string, std::string> own;
        std::map<std::string, std::string> written;
    };
    // ownForms (optional): own's forms when they are known already.
    xmlDocPtr merge(xmlDocPtr own, const std::string& path, uint64_t placement, bool* whole,
                    const std::function<std::string(xmlNode*)>& fileOf = {}, Forms* forms = nullptr,
                    const EntryForms* ownForms = nullptr);
    // Whether the file's last read or write by this run held the entry.
    bool fileHolds(const std::string& element, const std::string& id) const;
    // The merged document was written: own's changes are the file's now.
    void noteWritten(Forms&& forms, uint64_t placement);

    // What merge needs besides own to make this run's changes: kept aside
    // at the end when the write could not be made, and taken by a fresh sync
    // of a later run that replays it (placement: its lastPlacement()).
    struct Unwritten {
        std::map<std::string, std::string> base;
        std::map<std::string, std::string> file;
        std::set<std::string> placed;
        // The marks of the files of the resource entries, by id, that this
        // run changed or placed since the file held them: whether one
        // another run removed meanwhile is written back (seenOfChanged).
        std::map<std::string, std::string> seen;
    };
    Unwritten unwritten(uint64_t placement) const;
    // The marks noteSeen keeps of the resource entries of own (their forms)
    // that this run changed or placed since the file last held them.
    std::map<std::string, std::string> seenOfChanged(const EntryForms& ownForms) const;
    void take(const Unwritten& unwritten);

    // Whether the library file's entries can be read whole: its version and
    // every entry's layout are ones this version writes.
    static bool knownVersion(xmlNode* root);
    // Whether the file at path, when there, reads whole as above.
    static bool readsWhole(const std::string& path);
    static bool knownEntry(xmlNode* node);

private:
    bool contentChanged(const std::string& key, const std::string& form) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_base; // this run's entries at the last read or write
    std::map<std::string, std::string> m_file; // the file's entries then
    std::map<std::string, uint64_t> m_placed;  // by this run since, with the change's number
    std::unordered_map<std::string, std::string> m_seen; // resource id: its file's mark (noteSeen)
    uint64_t m_placements = 0;
};
