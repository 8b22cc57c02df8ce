// The pictures of the library's elements and the full-size page picture.
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include "OVHandleImage.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVUI/OVUIFont.h"
#include "OVUI/OVUIGeometry.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>

using namespace PallenorModelLists;

namespace {

// A safe element name for a file below the fallback folder.
bool plainName(const char* name)
{
    // The null and empty tests come first, so strchr and strcmp never receive a null pointer. The
    // slash and dot tests keep a path built from the name inside the folder it is appended to.
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

// Page size in square pixels, so the width carries the aspect: 1024x576 is exactly 16:9 and
// 768x576 exactly 4:3, while 852x480 is 16:9 rounded to whole pixels.
QSize PallenorModel::renderSize() const
{
    const bool pal = getNorm() == OV_NORM_PAL;
    if (m_aspect == OV_PIX_ASPECT_16X9)
        return pal ? QSize(1024, 576) : QSize(852, 480);
    return pal ? QSize(768, 576) : QSize(640, 480);
}

// Paints the page bottom to top: background, buttons, frames in z-order, then the page caption.
// Element rectangles have their origin at the lower left while QPainter counts from the top, so
// each one is flipped against the height H before drawing. A null page is ignored.
void PallenorModel::combinRealImageForTemplate(COVMenuTemplate* page)
{
    if (!page)
        return;
    page->setBeEdited(false);
    const QSize size = renderSize();
    const double W = size.width(), H = size.height();
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);

    // The rescaling is called on this working copy, and only the finished image is handed back to
    // page at the end. The copy's own image is dropped first, as it plays no part in the drawing.
    COVMenuTemplate copy(*page);
    copy.setImage(QImage());
    COVMenuBackground* bg = copy.getBackground(getBgRect(false));
    const COVRectEx bgRect = bg->getBackgroundRect();
    // A background rectangle without width or height gives no scale factor, so the element
    // coordinates are then used as they stand.
    if (bgRect.w > 0 && bgRect.h > 0)
        copy.scaleDimension(bgRect.w, bgRect.h, W, H, true);

    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!bg->getThumbnail().isNull())
        p.drawImage(QRectF(0, 0, W, H), bg->getThumbnail());
    for (int i = 0; i < copy.getButton()->GetCount(); ++i) {
        COVMenuButton* b = copy.buttonAt(i);
        if (b->IsVisible() && !b->getThumbnail().isNull())
            p.drawImage(OVFlipRect(b->getButtonRect(), H), b->getThumbnail());
    }
    // Caption text: its line box stands on the point (x, y), origin lower left.
    const auto drawText = [&](const char* text, const COVFont& font, double x, double y) {
        const OVTextAttributes attrs{menuCaptionFont(font.name, font.size), menuColorFromWord(font.color)};
        const QString s = QString::fromUtf8(text);
        const double lineHeight = OVSizeWithAttributes(s, attrs).height();
        OVDrawString(&p, s, QPointF(x, H - y - lineHeight), attrs);
    };
    // Sorts frames into slots by serial number, with -1 marking an empty slot. Numbers 2, 0, 1 for
    // frames 0, 1, 2 give the drawing order 1, 2, 0.
    int order[kMaxFramesPerPage];
    std::fill(std::begin(order), std::end(order), -1);
    const int frames = copy.getFrame()->GetCount();
    for (int i = 0; i < frames; ++i) {
        const int z = copy.frameAt(i)->getSerialNumber();
        // The range test protects the array and also leaves out frames whose serial number is -1,
        // the value the title code gives to frames it hides.
        if (z >= 0 && z < kMaxFramesPerPage)
            order[z] = i;
    }
    // Every slot: a frame may keep a z-order at or above the frame count (after a removal).
    for (int k = 0; k < kMaxFramesPerPage; ++k) {
        if (order[k] < 0)
            continue;
        COVMenuFrame* f = copy.frameAt(order[k]);
        // A frame that carries no title is skipped whole, its border picture included, even when
        // it still holds a z-order slot.
        if (f->getChapterThnumbnailIndex() == -1)
            continue;
        const COVRectEx fr = f->getFrameRect();
        if (!f->getThumbnail().isNull())
            p.drawImage(OVFlipRect(fr, H), f->getThumbnail());
        if (m_videoInfo) {
            const QImage title = m_videoInfo->GetVideoThumbnail(f->getChapterThnumbnailIndex());
            // The picture window is stored relative to its frame, hence the sums below: a frame at
            // x 100 with a window at x 10 puts the title's picture at 110.
            const COVRectEx tr = f->getThumbnialRect();
            if (!title.isNull()) {
                // Filled and centred: a title's picture keeps its shape in any window.
                const QRectF target = OVFlipRect(COVRectEx(tr.x + fr.x, tr.y + fr.y, tr.w, tr.h), H);
                p.drawImage(target, title, OVHandleImage::FillSourceRect(title.size(), target.size()));
            }
        }
        // The caption hangs below the frame's lower edge, and with a lower-left origin that means
        // subtracting: fr.y 200 and cr.y 12 give y 188.
        const COVRectEx cr = f->getFontRect();
        drawText(f->getDescribe(), f->getFont(), fr.x + cr.x, fr.y - cr.y);
    }
    const COVRectEx titleRect = copy.getFontRect();
    // The page caption's y counts from the top, unlike the frames', so it is turned round before
    // drawText flips it again. With H 576 and titleRect.y 40 the call gets 521, and the line box
    // ends 55 below the top.
    drawText(copy.getDescribe(), copy.getFont(), titleRect.x, H - titleRect.y - 15);
    // Painting has to end before the image is passed on, since the painter still holds it until
    // then.
    p.end();
    page->ReleaseRealImage();
    page->setImage(image);
}

// Returns an empty string both for an unusable name and for a file that does not exist, so callers
// need only test empty() before loading.
std::string PallenorModel::getImagePath(const char* name)
{
    if (!plainName(name))
        return std::string();
    const QString path = OVHandleImage::designerResourceFolder() + QLatin1Char('/') + QString::fromUtf8(name) + ".png";
    return QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

// Tries the image lookup by name first, then a PNG below the user's documents folder. Folder
// "Frame" and name "f1" give ".../Frame/f1.png". The result is a null image when neither source
// has the picture.
QImage PallenorModel::elementImage(const char* name, const char* fallbackFolder)
{
    QImage image = OVHandleImage::CreateThumbnailImageWithImageName(name, 100);
    if (image.isNull() && plainName(name)) {
        char documents[1024] = {0};
        if (COVFileManager::GetUserDocumentsPath(documents, sizeof documents)) {
            const std::string path = std::string(documents) + "/VEZOzuvUzerez_Resources/" + fallbackFolder + "/" +
                                     name + ".png";
            if (QFileInfo(QString::fromStdString(path)).isFile())
                image = OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
        }
    }
    return image;
}

void PallenorModel::loadImageForFrameList()
{
    if (m_framesLoaded)
        return;
    // Set before the loop, so a picture that could not be found is not searched for again on each
    // later call while the flag stays set.
    m_framesLoaded = true;
    for (int i = 0; i < count(m_menuFrameList.get()); ++i) {
        auto* f = at<COVMenuFrame>(m_menuFrameList.get(), i);
        // Pictures already present are kept, and elements without an image ID have nothing to look
        // up.
        if (f && f->getImageID()[0] && f->getThumbnail().isNull())
            f->setThumbnail(elementImage(f->getImageID(), "Frame"));
    }
}

void PallenorModel::loadImageForButtonList()
{
    if (m_buttonsLoaded)
        return;
    m_buttonsLoaded = true;
    for (int i = 0; i < count(m_menuButtonList.get()); ++i) {
        auto* b = at<COVMenuButton>(m_menuButtonList.get(), i);
        if (b && b->getImageID()[0] && b->getThumbnail().isNull())
            b->setThumbnail(elementImage(b->getImageID(), "Button"));
    }
}

// Backgrounds do not go through elementImage: the designer's resource folder comes first here, and
// the documents folder is used only when no file exists there. A file that exists but cannot be
// decoded therefore does not lead to the second folder.
void PallenorModel::loadImageForBackgroundList()
{
    if (m_backgroundsLoaded)
        return;
    m_backgroundsLoaded = true;
    for (int i = 0; i < count(m_menuBackgroundList.get()); ++i) {
        auto* bg = at<COVMenuBackground>(m_menuBackgroundList.get(), i);
        if (!bg || !bg->getImageID()[0] || !bg->getThumbnail().isNull())
            continue;
        const std::string path = getImagePath(bg->getImageID());
        QImage image;
        if (!path.empty()) {
            image = OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
        } else if (plainName(bg->getImageID())) {
            char documents[1024] = {0};
            if (COVFileManager::GetUserDocumentsPath(documents, sizeof documents)) {
                const std::string fallback = std::string(documents) + "/VEZOzuvUzerez_Resources/Background/16x9/" +
                                             bg->getImageID() + ".png";
                if (QFileInfo(QString::fromStdString(fallback)).isFile())
                    image = OVHandleImage::CreateThumbnailImageWithPath(fallback.c_str(), 100);
            }
        }
        bg->setThumbnail(image);
    }
}

namespace {

// Returns the first match, so an earlier element wins over a later one with the same ID, or
// nullptr when none matches. The name goes straight to strcmp and must not be null.
template <typename T>
T* elementNamed(const COVList* list, const char* name)
{
    for (int i = 0; i < count(list); ++i) {
        auto* e = at<T>(list, i);
        if (e && std::strcmp(e->getImageID(), name) == 0)
            return e;
    }
    return nullptr;
}

// The element's picture, loaded from the designer's resources when the
// element has none yet (and then kept by the element too).
template <typename T>
QImage sharedPicture(T* element, const char* name)
{
    if (element && !element->getThumbnail().isNull())
        return element->getThumbnail();
    // A missing file yields a null image, which is stored as well. The element then still counts
    // as having no picture, and the next call looks again.
    const std::string path = PallenorModel::getImagePath(name);
    const QImage image = path.empty() ? QImage() : OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
    if (element)
        element->setThumbnail(image);
    return image;
}

} // namespace

void PallenorModel::loadImageForTemplateList()
{
    // These run before the flag test and before the loop, because the loop takes its pictures from
    // the elements in these three lists.
    InitFrameList();
    InitButtonList();
    InitBackgroundList();
    if (m_templatesLoaded)
        return;
    m_templatesLoaded = true;
    const COVRectEx rect4x3 = getBgRect(false);
    for (int t = 0; t < count(m_menuTemplateList.get()); ++t) {
        COVMenuTemplate* tmpl = templateAt(t);
        COVMenuBackground* bg = tmpl->getBackground(rect4x3);
        if (bg->getThumbnail().isNull())
            bg->setThumbnail(sharedPicture(elementNamed<COVMenuBackground>(m_menuBackgroundList.get(), bg->getImageID()),
                                           bg->getImageID()));
        for (int i = 0; i < tmpl->getButton()->GetCount(); ++i) {
            COVMenuButton* b = tmpl->buttonAt(i);
            if (b->getThumbnail().isNull())
                b->setThumbnail(
                    sharedPicture(elementNamed<COVMenuButton>(m_menuButtonList.get(), b->getImageID()), b->getImageID()));
        }
        // The first frame's picture is given to all frames of the template, so it is looked up
        // only once. When the first frame already has one, the other frames are left alone.
        COVMenuFrame* first = tmpl->frameAt(0);
        if (first && first->getThumbnail().isNull()) {
            const QImage image =
                sharedPicture(elementNamed<COVMenuFrame>(m_menuFrameList.get(), first->getImageID()), first->getImageID());
            for (int i = 0; i < tmpl->getFrame()->GetCount(); ++i)
                tmpl->frameAt(i)->setThumbnail(image);
        }
        // Comes last because the preview is combined from the background, button and frame
        // pictures set above.
        tmpl->setThumbnail(tmpl->combiningImage(bg, tmpl->getButton(), tmpl->getFrame()));
    }
}

// A null image can mean "not in the list" or "recorded without a picture". Callers that must tell
// these apart have to search the list themselves, as load_4x3_BackgroundImage does.
QImage PallenorModel::FindBackground4x3(const char* name) const
{
    for (int i = 0; i < count(m_menuBackgroundList4x3.get()); ++i) {
        auto* r = at<COVMenuImageLoadedRecode>(m_menuBackgroundList4x3.get(), i);
        if (r && name && std::strcmp(r->getImageID(), name) == 0)
            return r->getImage();
    }
    return QImage();
}

void PallenorModel::AddObjectToBackground4x3(const char* name, const QImage& image)
{
    // The list is created on first use. Nothing checks for an existing record of the same name, so
    // the caller looks first.
    if (!m_menuBackgroundList4x3)
        m_menuBackgroundList4x3 = std::make_unique<COVList>();
    m_menuBackgroundList4x3->AddObject(new COVMenuImageLoadedRecode(name, image));
}

void PallenorModel::load_4x3_BackgroundImage(COVMenuBackground* background, COVMenuTemplate* page)
{
    if (!background || !page)
        return;
    const COVRectEx rect4x3 = getBgRect(false);
    // A background without a separate 4:3 picture is copied, given the 4:3 rectangle and aspect,
    // and set on the page, with no file access.
    if (!background->BgHasDoubleTypes()) {
        COVMenuBackground copy(*background);
        copy.setBackgroundRect(rect4x3);
        copy.setPixAspect(OV_PIX_ASPECT_4X3);
        page->setBackground(copy, OV_PIX_ASPECT_4X3);
        return;
    }
    // Kept as an own string, because background may belong to the very page changed below:
    // addObject passes page->getBackground4x3().
    const std::string name = background->getImageID();
    bool cached = false;
    // Looks for the record and not for its image, so a picture that failed to load earlier counts
    // as cached and is not searched for again.
    for (int i = 0; i < count(m_menuBackgroundList4x3.get()) && !cached; ++i) {
        const auto* loaded = at<COVMenuImageLoadedRecode>(m_menuBackgroundList4x3.get(), i);
        cached = loaded && std::strcmp(loaded->getImageID(), name.c_str()) == 0;
    }
    QImage image;
    if (cached) {
        image = FindBackground4x3(name.c_str());
    } else {
        const std::string name4x3 = OVUtf8Cut(name + "_4x3", kMenuIdBytes);
        image = OVHandleImage::loadImage(name4x3.c_str());
        if (image.isNull()) {
            const std::string path = getImagePath(name4x3.c_str());
            if (!path.empty())
                image = OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
            COVObject::LogMessage(OV_LOG_WARNING, "not find %s\n", name4x3.c_str());
        }
        // Recorded under the plain name, since the search above compares with it: "Sky" is the key
        // although the picture looked up is "Sky_4x3".
        AddObjectToBackground4x3(name.c_str(), image);
    }
    page->setBackgroundImage4x3(image, rect4x3);
    page->setBackgroundID4x3(name.c_str(), rect4x3);
}
