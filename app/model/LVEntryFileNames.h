#pragma once
// The files the library's user entries name, for one batch of removals: a
// removed photo's file is deleted only when no other entry names it, and
// asking that of every entry for every removed photo costs the removed
// photos times the library. Made once (one pass over the entries), then each
// question looks only at the entries of the same file name; a folder is
// resolved (links followed) once a batch. Main thread, while the library's
// entries do not change but through forget().
#include <QHash>
#include <QString>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CLVRcLibrary;
class CLVResource;

class LVEntryFileNames {
public:
    explicit LVEntryFileNames(const CLVRcLibrary& library);

    // Whether a user entry other than resource, not forgotten, names the
    // file entry: its folder resolved, then "/" and its name as it is.
    bool anotherNames(const CLVResource* resource, const QString& entry);
    // The entry is gone from the library: it names nothing from here on.
    void forget(const CLVResource* resource) { m_gone.insert(resource); }
    // folder with its links resolved (empty when it is not there), once a batch.
    QString canonicalFolder(const QString& folder);

private:
    struct Named {
        const CLVResource* resource;
        QString folder; // as the entry's path gives it
    };
    std::unordered_map<std::string, std::vector<Named>> m_byName; // by file name
    std::unordered_set<const CLVResource*> m_gone;
    QHash<QString, QString> m_canonical;
};
