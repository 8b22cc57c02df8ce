#pragma once
// What a run knows of its library file, so that its writes never drop what
// another run on the same folder wrote meanwhile (a home shared by two
// machines: each has its own single-instance lock). Every write takes a lock
// beside the file, reads the file again and merges into what it writes:
// - entries another run added are written along (this run shows them from
//   its next start);
// - an entry one run removed stays removed, unless the other run changed it
//   since: a changed one is kept;
// - entries this run did not take at start (a file gone, an entry it cannot
//   read) are not written back, as before.
// Entries are told apart by element ("Resource", "Category") and id. A file
// that cannot be read whole is merged as far as it reads, and no removal is
// inferred from it. Main thread only, as the library's writes are.
#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>

class LVLibraryFileSync {
public:
    // Every entry of the file as read at start (its root element).
    void noteRead(xmlNode* fileRoot);
    // This run's own entries as they now stand in the file, after the read
    // at start or a write (the root of what was written).
    void noteHeld(xmlNode* ownRoot);
    // An entry this run removed.
    void noteRemoved(const char* element, const char* id);

    // Merges the file at path into own, this run's entries about to be
    // written over it. False when the file there could not be read whole.
    bool merge(xmlDocPtr own, const std::string& path);

    // The lock every run takes on the library file while it reads it back
    // and writes it: a file beside it ("." + name + ".lock"), never removed.
    // Waits a little for another run's write; without a lock (a file system
    // that lends none, a run that hangs holding it) the write goes on.
    class Lock {
    public:
        explicit Lock(const std::string& path);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool held() const { return m_held; }

    private:
        int m_fd = -1;
        bool m_held = false;
    };

    // Whether the library file's entries can be read whole: its version and
    // every entry's layout are ones this version writes.
    static bool knownVersion(xmlNode* root);
    static bool knownEntry(xmlNode* node);

private:
    std::set<std::string> m_seenAtStart;
    std::set<std::string> m_refused;       // in the file at start, not taken
    std::map<std::string, std::string> m_removed; // by this run, as it then stood in the file
    std::set<std::string> m_goneElsewhere; // this run's, removed by another
    std::map<std::string, std::string> m_held; // this run's, as in the file
};
