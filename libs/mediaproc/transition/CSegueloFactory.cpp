/*
 * Finds transitions by name or index, creates them through their catalogue row, and reads pictures
 * from the bundle. The singleton holds the thumbnails and fills or clears them under its mutex,
 * while the demo pictures are prepared once per process and lent to each demo record. Index
 * lookups read g_transitionName and name lookups search kTransitionRows, so the two tables must
 * keep the same order.
 */
#include "CSegueloFactory.h"

#include "CSeguelo.h"
#include "CSegueloFrame.h"
#include "CSegueloParam.h"
#include "SegueloCatalogue.h"
#include "OVCodecs/COVVideoFrame.h"
#include "OVCoreLib/COVResourceLoad.h"

#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace {

constexpr const char* kNone = "None";
constexpr int kDemoWidth = 720;
constexpr int kDemoHeight = 480;
constexpr int kMaxPictureSide = 8192;

// The demo pictures fitted into 720 x 480, read once per process and never
// written afterwards, so every source may read them from its own thread.
struct DemoPictures {
    CSegueloFrame a;
    CSegueloFrame b;
    bool ok = false;
};

CSegueloFrame fitted(const QImage& picture)
{
    COVVideoFrame frame(kDemoWidth, kDemoHeight, OV_PIX_FMT_RGB32);
    if (QPainter* p = frame.GetGraphicContextRef()) {
        const COVRectEx fit = CSeguelo::adjustRect(COVSizeEx(picture.width(), picture.height()),
                                                   COVSizeEx(kDemoWidth, kDemoHeight));
        p->drawImage(CSeguelo::toQtRect(fit, kDemoHeight), picture);
        frame.ReleaseGraphicContextRef(p);
    }
    // Copies the pixels, because the local video frame is gone once this function returns.
    return CSegueloFrame(&frame, false);
}

const DemoPictures& demoPictures()
{
    static std::once_flag once;
    static DemoPictures* demo = nullptr;
    // Concurrent first callers wait here until one of them has finished. The early return for an
    // unreadable picture also uses up the flag, so ok then stays false for the rest of the run.
    std::call_once(once, [] {
        demo = new DemoPictures;
        const QImage a = CSegueloFactory::loadImage("A", "jpg");
        const QImage b = CSegueloFactory::loadImage("B", "jpg");
        if (a.isNull() || b.isNull()) {
            COVObject::LogMessage(OV_LOG_ERROR, "Seguelo: the demo pictures A.jpg and B.jpg cannot be read");
            return;
        }
        demo->a = fitted(a);
        demo->b = fitted(b);
        demo->ok = true;
    });
    return *demo;
}

} // namespace

CSegueloFactory* CSegueloFactory::GetTransitionFactory()
{
    static CSegueloFactory* factory = new CSegueloFactory; // lives for the whole run
    return factory;
}

const char* CSegueloFactory::getTransitionNameByIndex(int index) const
{
    return index >= 0 && index < kCount ? g_transitionName[index] : kNone;
}

int CSegueloFactory::getTransitionIndexByName(const char* name) const
{
    const seguelo::TransitionRow* row = seguelo::transitionRowByName(name);
    // The row's distance from the start of the table is its index: a row at kTransitionRows + 2
    // gives 2.
    return row ? static_cast<int>(row - seguelo::kTransitionRows) : -1;
}

QImage CSegueloFactory::loadImage(const char* name, const char* type)
{
    if (!name || !type || std::strchr(name, '/') || std::strstr(name, ".."))
        return QImage();
    const QString path = QString::fromStdString(OVGetBundleResourceFolder(SEGUELO_BUNDLE_ID)) + '/'
                         + QString::fromUtf8(name) + '.' + QString::fromUtf8(type);
    QImageReader reader(path);
    // The reader is asked for the size before any pixels are decoded, so a picture with a side
    // above 8192 is refused without allocating its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        LogMessage(OV_LOG_WARNING, "Seguelo: resource %s.%s is missing or too large", name, type);
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        LogMessage(OV_LOG_WARNING, "Seguelo: resource %s.%s cannot be decoded", name, type);
    return image;
}

// The caller must hold m_lock; std::mutex is not recursive, so this helper cannot take it itself.
// Slot 0 stands for the whole set of twelve, and m_none is tested separately because
// finishTransition leaves it loaded.
void CSegueloFactory::loadThumbnailsLocked()
{
    if (m_thumbnails[0].isNull())
        for (int i = 0; i < kCount; ++i)
            m_thumbnails[i] = loadImage(g_transitionName[i], "png");
    if (m_none.isNull())
        m_none = loadImage(kNone, "png");
}

void CSegueloFactory::initTransition()
{
    std::lock_guard<std::mutex> guard(m_lock);
    loadThumbnailsLocked();
}

// Images already handed out stay valid, since each QImage shares ownership of its pixels. The next
// thumbnail request loads the set again.
void CSegueloFactory::finishTransition()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (QImage& image : m_thumbnails)
        image = QImage();
}

QImage CSegueloFactory::getTransitionThumbnailByIndex(int index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thumbnails[0].isNull() || m_none.isNull())
        loadThumbnailsLocked();
    return index >= 0 && index < kCount ? m_thumbnails[index] : m_none;
}

QImage CSegueloFactory::getTransitionThumbnailByName(const char* name)
{
    // An unknown name becomes index -1, which selects the "None" thumbnail.
    return getTransitionThumbnailByIndex(getTransitionIndexByName(name));
}

CSeguelo* CSegueloFactory::allocTransition(const char* name) const
{
    const seguelo::TransitionRow* row = seguelo::transitionRowByName(name);
    return row ? row->create(row->displayName) : nullptr;
}

CSeguelo* CSegueloFactory::allocTransition(int index) const
{
    return index >= 0 && index < kCount ? allocTransition(g_transitionName[index]) : nullptr;
}

void CSegueloFactory::releaseTransition(CSeguelo* transition) const
{
    delete transition;
}

CSegueloParam* CSegueloFactory::getDemoTransitionParam(SegueloMallocCallback callback, void* user) const
{
    const DemoPictures& demo = demoPictures();
    if (!demo.ok)
        return nullptr;
    // The demo pixels are only read by the transitions.
    auto borrow = [](const CSegueloFrame& f) {
        return new CSegueloFrame(const_cast<unsigned char*>(f.getData()), f.getStrideWidth(), f.getWidth(),
                                 f.getHeight());
    };
    // Stays null when there is no callback or it stores nothing, and that selects the frame with
    // its own buffer below.
    unsigned char* buffer = nullptr;
    if (callback)
        callback(kDemoWidth, kDemoHeight, &buffer, kDemoWidth * 4, user);
    CSegueloFrame* out = nullptr;
    if (buffer) {
        out = new CSegueloFrame(buffer, kDemoWidth * 4, kDemoWidth, kDemoHeight);
    } else {
        out = new CSegueloFrame;
        // With the width still 0, setting the height allocates nothing; setWidth then makes the
        // one allocation of 2880 x 480 = 1382400 zeroed bytes.
        out->setHeight(kDemoHeight);
        out->setWidth(kDemoWidth);
    }
    return new CSegueloParam(borrow(demo.a), borrow(demo.b), out);
}
