/*
 * Holds a resource's path, name and picture, and limits the memory taken by pictures kept through
 * keepLoadedPicture. getThumbnail answers the picture in memory and moves its context to the front
 * of a shared list, or else calls loadPicture. Keeping a new picture drops others from the back of
 * the list until the total fits. Borrowed and cloned pictures stay outside the list, which all
 * contexts share under the library's lock.
 */
#include "CLVRcContext.h"

#include "CLVRcLibrary.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"

#include <list>

namespace {
// The list owns none of its contexts. bytes totals their pictures, so an entry and its size are
// added and taken off together.
struct PictureCache {
    std::list<CLVRcContext*> order; // most recently used first
    long long bytes = 0;
    long long budget = 32LL * 1024 * 1024; // two 12 MP photos at half size, with room
};
// Never destroyed: a library that outlives main (a static one, or one
// released during exit) still forgets its pictures in it.
PictureCache& cache()
{
    static auto* c = new PictureCache;
    return *c;
}
long long sizeOf(const QImage& img)
{
    return img.isNull() ? 0 : static_cast<long long>(img.sizeInBytes());
}
} // namespace

CLVRcContext::CLVRcContext() = default;

CLVRcContext::~CLVRcContext()
{
    // Leaves the list before the object goes, or a later eviction would write to a dead context.
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    forgetLoadedPicture();
}

void CLVRcContext::setPictureBudget(long long bytes)
{
    // Nothing is dropped here; a smaller budget takes effect when the next picture is kept.
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    cache().budget = bytes;
}

long long CLVRcContext::pictureBudget()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    return cache().budget;
}

long long CLVRcContext::pictureBytes()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    return cache().bytes;
}

// Needs m_picture still unchanged, since its size is what was added to the total: callers forget
// first and assign afterwards. A context that is not listed changes nothing.
void CLVRcContext::forgetLoadedPicture()
{
    auto& c = cache();
    for (auto it = c.order.begin(); it != c.order.end(); ++it) {
        if (*it == this) {
            c.bytes -= sizeOf(m_picture);
            c.order.erase(it);
            break;
        }
    }
}

// Takes no lock itself, so the caller must hold the library's. A 12 MP photo at half size is 3 MP,
// or 12 MB at four bytes a pixel: two fit the default budget of about 33.5 MB, a third makes 36 MB
// and pushes out the least recently used.
void CLVRcContext::keepLoadedPicture(const QImage& picture)
{
    auto& c = cache();
    forgetLoadedPicture();
    m_picture = picture;
    m_owned = true;
    c.order.push_front(this);
    c.bytes += sizeOf(m_picture);
    // Drop the least recently used pictures; the new one always stays.
    while (c.bytes > c.budget && c.order.size() > 1) {
        CLVRcContext* victim = c.order.back();
        c.order.pop_back();
        c.bytes -= sizeOf(victim->m_picture);
        // Copies handed out earlier stay valid, as QImage shares its pixels by reference count;
        // only this context lets go.
        victim->m_picture = QImage();
    }
}

IOVDecoderInterface* CLVRcContext::createObject()
{
    return nullptr;
}

bool CLVRcContext::createThumbnail()
{
    return false;
}

bool CLVRcContext::setPath(const char* path)
{
    if (!path)
        return false;
    m_path = path;
    m_hasPath = true;
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    // The size was that of the former file.
    m_fullSize = QSize();
    return true;
}

bool CLVRcContext::setName(const char* name)
{
    if (!name)
        return false;
    m_name = name;
    m_hasName = true;
    return true;
}

std::string CLVRcContext::fullPath() const
{
    return LVResolveResourcePath(getPath(), m_state);
}

QImage CLVRcContext::getThumbnail()
{
    {
        std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
        if (!m_picture.isNull()) {
            auto& order = cache().order;
            for (auto it = order.begin(); it != order.end(); ++it) {
                if (*it == this) {
                    // Relinks the node without copying it. A borrowed picture is not listed, so
                    // for it the loop ends without a match.
                    order.splice(order.begin(), order, it);
                    break;
                }
            }
            return m_picture;
        }
    }
    // Reached with the lock released, so an override can decode without holding up other threads.
    return loadPicture();
}

QImage CLVRcContext::loadPicture()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    // Checked again, since another thread may have made the picture between the two locks.
    if (m_picture.isNull())
        createThumbnail();
    return m_picture;
}

QImage CLVRcContext::getThumbnail(double* scale)
{
    const QImage picture = getThumbnail();
    if (scale) {
        // A picture 1000 wide from a file 4000 wide gives 0.25.
        const QSize full = getFullSize();
        *scale = (!picture.isNull() && full.width() > 0) ? double(picture.width()) / full.width() : 1.0;
    }
    return picture;
}

QSize CLVRcContext::getFullSize()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    return m_fullSize.isValid() ? m_fullSize : m_picture.size();
}

bool CLVRcContext::hasPicture() const
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    return !m_picture.isNull();
}

bool CLVRcContext::mayHavePicture() const
{
    if (hasPicture())
        return true;
    const std::string full = fullPath();
    return !full.empty() && LVPictureFileMayDecode(full.c_str());
}

void CLVRcContext::adoptLoadedPicture(const QImage& picture)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    // The picture may have been loaded while this one was being decoded; the one already there
    // wins.
    if (m_picture.isNull() && !picture.isNull())
        keepLoadedPicture(picture);
}

bool CLVRcContext::setThumbnailFroCite(const QImage& picture)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    forgetLoadedPicture();
    m_picture = picture;
    m_owned = false;
    return true;
}

bool CLVRcContext::setThumbnailFroClone(const QImage& picture)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    forgetLoadedPicture();
    if (m_owned)
        m_picture = QImage();
    if (picture.isNull())
        return false;
    // A deep copy, independent of the caller's pixels. It is not listed, so the budget neither
    // counts nor drops it.
    m_picture = picture.copy();
    m_owned = true;
    return true;
}

CLVRcContext* CLVRcContext::Clone() const
{
    auto* c = new CLVRcContext;
    if (m_hasName)
        c->setName(m_name.c_str());
    if (m_hasPath)
        c->setPath(m_path.c_str());
    c->m_picture = m_owned ? m_picture.copy() : m_picture;
    c->m_owned = m_owned;
    // Must follow setPath, which clears the size.
    c->m_fullSize = m_fullSize;
    return c;
}

bool CLVRcContext::saveToXmlNode(xmlNode* node) const
{
    return saveToXmlNode(m_name, m_path, node);
}

bool CLVRcContext::saveToXmlNode(const std::string& name, const std::string& path, xmlNode* node)
{
    if (!lvxml::nameIs(node, "ResourceContext"))
        return false;
    lvxml::set(node, "name", name);
    lvxml::set(node, "path", path);
    return true;
}

bool CLVRcContext::loadFromXmlNode(xmlNode* node)
{
    if (!node)
        return false;
    bool found = false;
    std::string v = lvxml::text(node, "name", &found);
    // An absent field leaves the present value alone, and the load still succeeds.
    if (found)
        setName(v.c_str());
    v = lvxml::text(node, "path", &found);
    if (found)
        setPath(v.c_str());
    return true;
}
