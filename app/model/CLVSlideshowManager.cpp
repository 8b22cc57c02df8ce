/*
 * Keeps an ordered list of slideshows, the selected position and the resource library they are
 * bound to, and writes the list to an XML project document or reads it back. Loading has two
 * steps: readSlideshows builds shows in the caller's vector without touching the list, then
 * adoptSlideshows binds them to this library and appends them. When a song's measure lands, the
 * subscription made in the constructor runs followMeasuredMusic, which marks the project as
 * needing a save and tells the observers. The folder names are shared by the whole process and
 * guarded by one mutex.
 */
#include "CLVSlideshowManager.h"

#include "LVMeasureLandings.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {
std::mutex g_folderMutex;
std::string g_tempDir;
std::string g_outDir;
std::string g_outDirSimple;
thread_local std::string t_copy;

// Copies the string under the lock into a buffer of the calling thread, so the returned pointer
// stays readable while another thread writes the folders. The three folder getters share that
// buffer: a second call on the same thread replaces the text the first one returned.
const char* copyOf(const std::string& s)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    t_copy = s;
    return t_copy.c_str();
}
} // namespace

CLVSlideshowManager::CLVSlideshowManager()
{
    char temp[1024] = {0};
    char movies[1024] = {0};
    COVFileManager::GetUserTempPath(temp, sizeof temp);
    COVFileManager::GetUserMoviePath(movies, sizeof movies);
    std::string moviesName = movies;
    const size_t slash = moviesName.rfind('/');
    // Keeps only the last path component, so "/home/u/Movies" becomes "Movies" and the short form
    // shown below starts with "~/Movies/".
    if (slash != std::string::npos)
        moviesName = moviesName.substr(slash + 1);
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_tempDir = temp;
    g_outDir = std::string(movies) + "/Vozuvad Zidorazi";
    g_outDirSimple = "~/" + moviesName + "/Vozuvad Zidorazi";
    m_landings = LVMeasureLandings::shared().subscribe([this] { followMeasuredMusic(); });
}

CLVSlideshowManager::~CLVSlideshowManager()
{
    // The subscribed callback holds a bare this, so it has to be withdrawn before the list it
    // walks is emptied.
    LVMeasureLandings::shared().unsubscribe(m_landings);
    m_slideshows.Clear();
}

// Null leaves the earlier path in place; a longer one is cut to 1023 bytes.
void CLVSlideshowManager::setPath(const char* path)
{
    if (path)
        m_path = std::string(path).substr(0, 1023);
}

const char* CLVSlideshowManager::getTempDirectory() { return copyOf(g_tempDir); }
const char* CLVSlideshowManager::getAppOutPutDirectory() { return copyOf(g_outDir); }
const char* CLVSlideshowManager::getAppOutPutDirectorySimple() { return copyOf(g_outDirSimple); }

CLVSlideshow* CLVSlideshowManager::getSlideshowByIndex(int index) const
{
    return static_cast<CLVSlideshow*>(m_slideshows.GetObject(index));
}

// -1 means nothing is selected. Any other index outside the list is ignored and the earlier
// selection stays.
void CLVSlideshowManager::setSelect(int index)
{
    if (index == -1 || (index >= 0 && index < getCount()))
        m_select = index;
}

bool CLVSlideshowManager::addSlideshow(CLVSlideshow* slideshow)
{
    if (!slideshow)
        return false;
    slideshow->setRcLibrar(m_library);
    m_slideshows.AddObject(slideshow);
    return true;
}

bool CLVSlideshowManager::insertSlideshow(CLVSlideshow* slideshow, int index)
{
    // An index equal to the count is allowed and puts the slideshow at the end.
    if (!slideshow || index < 0 || index > getCount())
        return false;
    return m_slideshows.InsertObject(slideshow, index);
}

bool CLVSlideshowManager::removeSlideshowByIndex(int index)
{
    if (index < 0 || index >= getCount())
        return false;
    // The selection follows its slideshow, not its position: with 3 selected, removing 1 makes it
    // 2, while removing 3 itself leaves -1.
    if (m_select == index)
        m_select = -1;
    else if (m_select > index)
        --m_select;
    m_slideshows.DeleteObject(index);
    return true;
}

bool CLVSlideshowManager::exchangeByindex(int i, int j)
{
    if (i < 0 || j < 0 || i >= getCount() || j >= getCount())
        return false;
    return m_slideshows.ExchangeObject(i, j);
}

bool CLVSlideshowManager::clearSlideshow()
{
    m_slideshows.Clear();
    return true;
}

void CLVSlideshowManager::setResourceLibrary(CLVRcLibrary* library)
{
    m_library = library;
    for (int i = 0; i < getCount(); ++i)
        getSlideshowByIndex(i)->setRcLibrar(library);
}

bool CLVSlideshowManager::isHasEmptySlideshow() const
{
    for (int i = 0; i < getCount(); ++i)
        if (getSlideshowByIndex(i)->GetFileLength() == 0)
            return true;
    return false;
}

long long CLVSlideshowManager::getCreateDVDFileSize() const
{
    long long total = 0;
    // Counts 786432 bytes for every 10000000 units of length, so a length of 25000000 gives
    // 1966080. Multiplying before dividing keeps the part below one whole 10000000; the remainder
    // is dropped per slideshow.
    for (int i = 0; i < getCount(); ++i)
        total += getSlideshowByIndex(i)->GetFileLength() * 786432 / 10000000;
    return total;
}

bool CLVSlideshowManager::upDataSlideShow()
{
    bool changed = false;
    // updateSlide() stands on the left of || so that it runs for every slideshow; the other way
    // round, the first change would short-circuit the rest.
    for (int i = 0; i < getCount(); ++i)
        changed = getSlideshowByIndex(i)->updateSlide() || changed;
    return changed;
}

bool CLVSlideshowManager::isUseTheResource(const CLVResource* resource) const
{
    if (!resource)
        return false;
    for (int i = 0; i < getCount(); ++i)
        if (getSlideshowByIndex(i)->isUseResource(resource))
            return true;
    return false;
}

// Makes names unique from front to back, comparing each only with those before it, which are
// already settled. Three shows called "Trip" end as "Trip", "Trip_1" and "Trip_2".
void CLVSlideshowManager::modifSlideshowName()
{
    for (int i = 0; i < getCount(); ++i) {
        CLVSlideshow* s = getSlideshowByIndex(i);
        const std::string own = s->getName();
        std::string candidate = own;
        auto takenBefore = [&](const std::string& name) {
            for (int j = 0; j < i; ++j)
                if (name == getSlideshowByIndex(j)->getName())
                    return true;
            return false;
        };
        // The suffix must survive the name's 254-byte bound, so the base is
        // shortened to make room; otherwise a long name could never become unique.
        for (int n = 1; takenBefore(candidate); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            // Built from the original name each time, so suffixes do not pile up; "_1" leaves 252
            // bytes for the base.
            candidate = OVUtf8Cut(own, 254 - suffix.size()) + suffix;
        }
        s->setName(candidate.c_str());
    }
}

bool CLVSlideshowManager::saveToXml(const char* path, std::string* reason)
{
    if (!path || !*path) {
        if (reason)
            *reason = "The project has no file yet.";
        return false;
    }
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "LVProjector");
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
    xmlDocSetRootElement(doc, root);
    for (int i = 0; i < getCount(); ++i) {
        xmlNode* node = xmlNewNode(nullptr, BAD_CAST "Slideshow");
        // An added node belongs to the document and goes with xmlFreeDoc; one that is not added
        // has to be freed here.
        if (getSlideshowByIndex(i)->saveToSlideShow(node))
            xmlAddChild(root, node);
        else
            xmlFreeNode(node);
    }
    std::string why;
    const bool ok = lvxml::saveFileAtomically(doc, path, &why);
    xmlFreeDoc(doc);
    if (!ok)
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: the project could not be written to %s: %s", path, why.c_str());
    if (reason)
        *reason = why;
    return ok;
}

bool CLVSlideshowManager::saveToPath(std::string* reason)
{
    return saveToXml(m_path.c_str(), reason);
}

// Appends the shows it reads to the caller's vector. Raising stop makes the result false, and once
// the slideshows are being read it also empties the vector. A damaged document still counts as
// success if its root could be read, with recovered set to true.
bool CLVSlideshowManager::readSlideshows(const char* path, CLVRcLibrary* library,
                                         std::vector<std::unique_ptr<CLVSlideshow>>* shows, bool* recovered,
                                         const std::atomic<bool>* stop)
{
    if (recovered)
        *recovered = false;
    if (!path || !shows)
        return false;
    if (!COVFileManager::PathFileExist(path, false)) {
        COVObject::LogMessage(OV_LOG_WARNING, "Project file is not exist!");
        return false;
    }
    bool wellFormed = false;
    xmlDocPtr doc = lvxml::readFile(path, "project document", &wellFormed, stop);
    if (stop && stop->load()) {
        // The reader may have stopped early with no document; xmlFreeDoc accepts null.
        xmlFreeDoc(doc);
        return false;
    }
    if (!doc) {
        COVObject::LogMessage(OV_LOG_WARNING, "Project file is don't use UTF-8 string code!");
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!lvxml::nameIs(root, "LVProjector")) {
        xmlFreeDoc(doc);
        return false;
    }
    for (xmlNode* child = root->children; child; child = child->next) {
        if (!lvxml::nameIs(child, "Slideshow"))
            continue;
        if (stop && stop->load()) {
            xmlFreeDoc(doc);
            shows->clear();
            return false;
        }
        auto s = std::make_unique<CLVSlideshow>();
        s->setRcLibrar(library);
        if (s->loadFromSlideShow(child, stop))
            shows->push_back(std::move(s));
    }
    xmlFreeDoc(doc);
    // Checked again because a stop raised during the last slideshow ends the loop without another
    // look at the flag.
    if (stop && stop->load()) {
        shows->clear();
        return false;
    }
    if (!wellFormed) {
        COVObject::LogMessage(OV_LOG_WARNING, "Project file is damaged, loaded what it holds: %s", path);
        if (recovered)
            *recovered = true;
    }
    return true;
}

// Adds to the slideshows already in the list; when reading fails, the list is unchanged.
bool CLVSlideshowManager::loadOfXml(const char* path, bool* recovered)
{
    std::vector<std::unique_ptr<CLVSlideshow>> shows;
    if (!readSlideshows(path, m_library, &shows, recovered))
        return false;
    adoptSlideshows(std::move(shows));
    return true;
}

void CLVSlideshowManager::adoptSlideshows(std::vector<std::unique_ptr<CLVSlideshow>> shows)
{
    for (std::unique_ptr<CLVSlideshow>& s : shows) {
        // The shows may have been read with another library, so they are bound to this one before
        // joining the list.
        s->setRcLibrar(m_library);
        m_slideshows.AddObject(s.release());
    }
}

// Returns the number of clips changed over all slideshows. Observers are called once for each
// slideshow that changed, after its clips have moved.
int CLVSlideshowManager::followMeasuredMusic()
{
    int total = 0;
    for (int i = 0; i < getCount(); ++i) {
        CLVSlideshow* show = getSlideshowByIndex(i);
        const int changed = show->followMeasuredMusic();
        if (changed == 0)
            continue;
        total += changed;
        m_needSave = true;
        // The keys are copied first because an observer may add or remove observers while it runs,
        // which would upset a loop over the map itself.
        std::vector<int> keys;
        for (const auto& [key, fn] : m_musicObservers)
            keys.push_back(key);
        // Looked up again, since an earlier observer may have removed this one.
        for (int key : keys)
            if (const auto it = m_musicObservers.find(key); it != m_musicObservers.end()) {
                // Called through a copy, so an observer that removes itself does not destroy the
                // function being run.
                const auto fn = it->second;
                fn(show);
            }
    }
    return total;
}

int CLVSlideshowManager::addMusicObserver(std::function<void(CLVSlideshow*)> changed)
{
    // Keys count upwards and are not reused after a removal, so an old key cannot remove a newer
    // observer.
    const int key = ++m_nextObserver;
    m_musicObservers.emplace(key, std::move(changed));
    return key;
}

void CLVSlideshowManager::removeMusicObserver(int key)
{
    m_musicObservers.erase(key);
}
