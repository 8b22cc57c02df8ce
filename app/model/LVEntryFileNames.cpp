/*
 * Indexes the user entries by file name, so that a question compares folders only among entries
 * sharing that name. The constructor stores each folder as spelled; anotherNames resolves it when
 * first needed and canonicalFolder remembers the result. Forgotten entries stay indexed and are
 * skipped.
 */
#include "LVEntryFileNames.h"

#include "CLVRcLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder and the name of a path, as QFileInfo splits them.
void split(const std::string& path, QString* folder, std::string* name)
{
    // "/a/b.jpg" splits into "/a" and "b.jpg", and "/b.jpg" keeps "/" as its folder; a bare name
    // is left to QFileInfo.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        const QFileInfo info(QString::fromStdString(path));
        *folder = info.path();
        *name = info.fileName().toStdString();
        return;
    }
    *folder = slash == 0 ? QStringLiteral("/") : QString::fromStdString(path.substr(0, slash));
    *name = path.substr(slash + 1);
}

} // namespace

LVEntryFileNames::LVEntryFileNames(const CLVRcLibrary& library)
{
    for (int i = 0; i < library.getResourceCount(); ++i) {
        const CLVResource* entry = library.getResourceByIndex(i);
        if (!entry || entry->getState() != LV_STATE_USER || !entry->getContext())
            continue;
        Named named{entry, {}};
        std::string name;
        split(entry->getContext()->fullPath(), &named.folder, &name);
        m_byName[name].push_back(std::move(named));
    }
}

QString LVEntryFileNames::canonicalFolder(const QString& folder)
{
    const auto found = m_canonical.constFind(folder);
    if (found != m_canonical.constEnd())
        return *found;
    // The empty result for a missing folder is remembered too.
    const QString canonical = QDir(folder).canonicalPath();
    m_canonical.insert(folder, canonical);
    return canonical;
}

bool LVEntryFileNames::anotherNames(const CLVResource* resource, const QString& entry)
{
    // The same file name first: a folder is resolved only for those.
    const QString fileName = QFileInfo(entry).fileName();
    const auto found = m_byName.find(fileName.toStdString());
    if (found == m_byName.end())
        return false;
    for (const Named& other : found->second) {
        // Entries are compared by address and never dereferenced here, so a forgotten one may
        // already be destroyed.
        if (other.resource == resource || m_gone.count(other.resource))
            continue;
        if (canonicalFolder(other.folder) + u'/' + fileName == entry)
            return true;
    }
    return false;
}
