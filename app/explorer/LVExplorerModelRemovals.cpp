// The removals of user resources from the selected category, with their
// files when they lie inside the resource folder.
#include "LVExplorerModel.h"
#include "LVLibraryFolder.h"

#include <unordered_set>
#include <vector>

bool LVExplorerModel::removeResourceByIndex(int64_t index)
{
    return removeResourcesByIndex({index}) == 1;
}

size_t LVExplorerModel::removeResourcesByIndex(const std::vector<int64_t>& indexes)
{
    const CLVResourceCategory* category = getSelectCategory();
    if (!category || indexes.empty())
        return 0;
    const std::string categoryID = category->getID();
    // Every place is looked up before any goes, in one index of the library.
    const int64_t count = m_library.getResourceCountByCategoryID(categoryID.c_str());
    std::unordered_set<int64_t> taken;
    std::vector<const CLVResource*> going;
    going.reserve(indexes.size());
    for (const int64_t index : indexes) {
        if (index < 0 || index >= count || !taken.insert(index).second)
            continue;
        const CLVResource* resource = m_library.getResourceByIndexForCategory(int(index), categoryID.c_str());
        if (resource && resource->getState() == LV_STATE_USER)
            going.push_back(resource);
    }
    if (going.empty())
        return 0;
    // Folders resolved once a batch. Whether another entry names a file is
    // the write's to judge, under the lock, against the library as written.
    LVResolvedFolders folders;
    for (const CLVResource* resource : going)
        removeFileWith(resource, folders, m_resourceDir);
    return size_t(m_library.removeResources(going));
}

void LVExplorerModel::removeFileWith(const CLVResource* resource, LVResolvedFolders& folders, const std::string& root)
{
    const std::string full = resource->getContext() ? resource->getContext()->fullPath() : std::string();
    if (full.empty()) {
        COVObject::LogMessage(OV_LOG_WARNING, "A resource with an unsafe stored path leaves the library without its file");
        return;
    }
    if (LVPathInFolder(root, full, &folders).empty())
        COVObject::LogMessage(OV_LOG_WARNING, "A resource file outside the resource folder is not deleted: %s", full.c_str());
    else
        m_library.removeFileWhenWritten(resource->getID(), full); // once the library no longer names it
}
