#include "PallenorModel.h"

#include "OVHandleImage.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/OVUtf8.h"
#include "OVUI/OVUIFont.h"
#include "OVUI/OVUIGeometry.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMaxTitles = 128;
constexpr int kMaxFramesPerPage = 10;
constexpr int kMaxTemplates = 255;
constexpr int64_t kMenuBytesPerMinute = 42991616;
constexpr int64_t kMusicBytesPerSecond = 716526;

std::mutex g_modelMutex;
std::weak_ptr<PallenorModel> g_model;

template <typename T>
T* at(const COVList* list, int i)
{
    return list ? dynamic_cast<T*>(list->GetObject(i)) : nullptr;
}

// A page enters a list through its element side (it is a COVObject twice over).
COVObject* asObject(COVMenuTemplate* page)
{
    return static_cast<COVMenuItem*>(page);
}

int count(const COVList* list)
{
    return list ? list->GetCount() : 0;
}

// Caption, font and title of a frame while titles move between frames.
struct Entry {
    std::string caption;
    COVFont font;
    int chapter = -1;
};

Entry entryOf(const COVMenuFrame* f, int chapterShift)
{
    return Entry{f->getDescribe(), f->getFont(), f->getChapterThnumbnailIndex() + chapterShift};
}

// A safe element name for a file below the fallback folder.
bool plainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

COVRectEx scaleRectToVidoDimention(COVRectEx r, double aw, double ah, OVNorm norm)
{
    const double lines = norm == OV_NORM_NTSC ? 480.0 : 576.0;
    return COVRectEx(r.x * 720 / aw, r.y * lines / ah, r.w * 720 / aw, r.h * lines / ah);
}

QFont menuCaptionFont(const char* family, double points)
{
    const QString name = QString::fromUtf8(family ? family : "");
    OVInstallFontSubstitutions();
    const bool installed =
        !name.isEmpty() && (QFontDatabase::hasFamily(name) || !QFont::substitutes(name).isEmpty());
    return OVFont(installed ? name : QStringLiteral("Lucida Grande"), points);
}

QColor menuColorFromWord(unsigned int word)
{
    return QColor((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, (word >> 24) & 0xFF);
}

std::shared_ptr<PallenorModel> PallenorModel::initWithTemplateSize(COVSizeEx size)
{
    std::lock_guard<std::mutex> lock(g_modelMutex);
    if (auto living = g_model.lock())
        return living;
    std::shared_ptr<PallenorModel> model(new PallenorModel(size));
    g_model = model;
    return model;
}

PallenorModel::PallenorModel(COVSizeEx size)
{
    computeAreas(size);
    m_editW = m_size16x9.w;
    m_editH = m_size16x9.h;
    InitTemplateList();
    loadImageForTemplateList();
}

PallenorModel::~PallenorModel()
{
    ClearData();
}

void PallenorModel::computeAreas(COVSizeEx size)
{
    const double W = size.w, H = size.h;
    double width, height;
    if (W / H < 16.0 / 9.0) {
        width = W;
        const double t = W * 9 / 16;
        height = std::llabs(static_cast<long long>(t - H)) > 100 ? t : H;
    } else {
        height = H;
        const double t = H * 16 / 9;
        width = std::llabs(static_cast<long long>(t - W)) > 100 ? t : W;
    }
    m_size16x9 = COVSizeEx(width, height);
    m_point16x9 = COVPointEx((W - width) * 0.5, (H - height) * 0.5);
    m_size4x3 = COVSizeEx(height * 4 / 3, height);
    m_point4x3 = COVPointEx((W - height * 4 / 3) * 0.5, (H - height) * 0.5);
}

COVRectEx PallenorModel::getBgRect(bool wide) const
{
    return wide ? COVRectEx(m_point16x9, m_size16x9) : COVRectEx(m_point4x3, m_size4x3);
}

int PallenorModel::titleCount() const
{
    return m_videoInfo ? std::max(0, m_videoInfo->GetVideoCount()) : 0;
}

COVMenuTemplate* PallenorModel::pageAt(int i) const
{
    return at<COVMenuTemplate>(m_customTemplateList.get(), i);
}

COVMenuTemplate* PallenorModel::templateAt(int i) const
{
    return at<COVMenuTemplate>(m_menuTemplateList.get(), i);
}

// ---- Library files ----

std::string PallenorModel::libraryFilePath(const char* name)
{
    return (OVHandleImage::designerResourceFolder() + QLatin1Char('/') + QString::fromUtf8(name) + ".xml")
        .toStdString();
}

void PallenorModel::InitTemplateList()
{
    if (m_menuTemplateList)
        return;
    m_menuTemplateList = std::make_unique<COVList>();
    const std::string path = libraryFilePath("TemplateXML");
    if (xmlTextReaderPtr reader = menulib::openFile(path))
        InitTemplateList(m_menuTemplateList.get(), reader);
    else
        COVObject::LogMessage(OV_LOG_ERROR, "Menu template library %s cannot be read.", path.c_str());
    ModifyTemplateScale(m_menuTemplateList.get(), COVSizeEx(852, 480), m_size16x9);
    InitDetailOfTemplateList();
}

void PallenorModel::InitTemplateList(COVList* list, xmlTextReaderPtr reader)
{
    if (!reader)
        return;
    std::unique_ptr<COVMenuTemplate> page;
    bool refused = false; // a rectangle of the page was refused: the page goes
    while (menulib::nextElementWithAttributes(reader)) {
        if (menulib::elementIs(reader, "TemplateInfo")) {
            menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
                if (std::strcmp(name, "defaultTemplateIndex") == 0)
                    currentTemplateIndex = menulib::parseInt(value);
            });
        } else if (menulib::elementIs(reader, "Template")) {
            page = std::make_unique<COVMenuTemplate>(getBgRect(true));
            refused = false;
            readAttribute(reader, page.get());
        } else if (!page) {
            continue;
        } else if (menulib::elementIs(reader, "Frame")) {
            auto* frame = new COVMenuFrame;
            frame->setSerialNumber(-4);
            refused |= !readFrameForTemplate(frame, reader);
            if (frame->getSerialNumber() == -4)
                frame->setSerialNumber(page->getFrame()->GetCount());
            page->getFrame()->AddObject(frame);
        } else if (menulib::elementIs(reader, "Button")) {
            auto* button = new COVMenuButton;
            refused |= !readButton(reader, button);
            page->getButton()->AddObject(button);
        } else if (menulib::elementIs(reader, "Text")) {
            refused |= !readText(reader, page.get());
            const int frames = page->getFrame()->GetCount();
            const int perPage = page->getNuberOfFrame();
            if (refused) {
                COVObject::LogMessage(OV_LOG_WARNING, "Menu template %s dropped: a rectangle outside any menu page.",
                                      page->getImageID());
            } else if (perPage < 1 || perPage > frames || frames > kMaxFramesPerPage || page->getButton()->GetCount() < 3) {
                // Such a page would divide by zero, index past the z-order table
                // or miss a navigation button.
                COVObject::LogMessage(OV_LOG_WARNING,
                                      "Menu template %s dropped: %d frames, %d per page, %d buttons.",
                                      page->getImageID(), frames, perPage, page->getButton()->GetCount());
            } else if (list->GetCount() >= kMaxTemplates) {
                COVObject::LogMessage(OV_LOG_WARNING, "Menu template %s dropped: more than %d templates.",
                                      page->getImageID(), kMaxTemplates);
            } else {
                list->AddObject(asObject(page.release()));
            }
            page.reset();
        }
    }
    xmlFreeTextReader(reader);
}

void PallenorModel::readAttribute(xmlTextReaderPtr reader, COVMenuTemplate* page)
{
    const COVRectEx rect4x3 = getBgRect(false);
    menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
        if (std::strcmp(name, "name") == 0) {
            page->setImageID(value);
        } else if (std::strcmp(name, "pixelAspect") == 0) {
            page->setPixAspect(menulib::parseTemplateAspect(value));
        } else if (std::strcmp(name, "background") == 0) {
            page->getBackground(rect4x3)->setImageID(value);
        } else if (std::strcmp(name, "hasDoubleTypes") == 0) {
            COVMenuBackground* bg = page->getBackground(rect4x3);
            const bool flag = menulib::parseFlag(value);
            bg->setBgHasDoubleTypes(flag);
            if (bg == page->getBackground4x3() && page->getBackground16x9())
                page->getBackground16x9()->setBgHasDoubleTypes(flag);
        } else if (std::strcmp(name, "numberOfFrame") == 0) {
            page->setNuberOfFrame(menulib::parseInt(value));
        } else if (std::strcmp(name, "category") == 0) {
            page->setCategory(menulib::parseCategory(value, page->getCategory()));
        } else if (std::strcmp(name, "audioName") == 0) {
            if (*value)
                page->setAudioName(value);
        }
    });
}

bool PallenorModel::readFrameForTemplate(COVMenuFrame* frame, xmlTextReaderPtr reader)
{
    bool ok = true;
    COVRectEx rect;
    menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
        if (std::strcmp(name, "name") == 0) {
            frame->setImageID(value);
        } else if (std::strcmp(name, "posRect") == 0) {
            if (menulib::readRect(value, &rect))
                frame->setFrameRect(rect);
            else
                ok = false;
        } else if (std::strcmp(name, "thumbnailRect") == 0) {
            if (menulib::readRect(value, &rect))
                frame->setThumbnailRect(rect);
            else
                ok = false;
        } else if (std::strcmp(name, "thumbnailIndex") == 0) {
            frame->setChapterThumbnailIndex(static_cast<signed char>(menulib::parseInt(value)));
        } else if (std::strcmp(name, "visible") == 0) {
            frame->setVisiable(menulib::parseFlag(value));
        } else if (std::strcmp(name, "serialNumber") == 0) {
            frame->setSerialNumber(menulib::parseInt(value));
        } else if (std::strcmp(name, "font") == 0) {
            frame->setFont(menulib::parseFont(value));
        } else if (std::strcmp(name, "describe") == 0) {
            frame->setDescribe(value);
            const COVFont font = frame->getFont();
            frame->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name, frame->getFrameRect(),
                                                   frame->getDescribe()));
        }
    });
    return ok;
}

bool PallenorModel::readButton(xmlTextReaderPtr reader, COVMenuButton* button)
{
    bool ok = true;
    COVRectEx rect;
    menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
        if (std::strcmp(name, "name") == 0)
            button->setImageID(value);
        else if (std::strcmp(name, "buttonType") == 0)
            button->setButtonType(menulib::parseButtonType(value, button->getButtonType()));
        else if (std::strcmp(name, "posRect") == 0 && menulib::readRect(value, &rect))
            button->setButtonRect(rect);
        else if (std::strcmp(name, "posRect") == 0)
            ok = false;
        else if (std::strcmp(name, "visible") == 0)
            button->setIsVisible(menulib::parseFlag(value));
    });
    return ok;
}

bool PallenorModel::readText(xmlTextReaderPtr reader, COVMenuTemplate* page)
{
    bool ok = true;
    COVRectEx rect;
    menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
        if (std::strcmp(name, "font") == 0) {
            page->setFont(menulib::parseFont(value));
        } else if (std::strcmp(name, "posRect") == 0) {
            if (menulib::readRect(value, &rect))
                page->setFontRect(rect);
            else
                ok = false;
        } else if (std::strcmp(name, "caption") == 0) {
            page->setDescribe(value);
            if (OVRectNearlyEqual(page->getFontRect(), COVRectEx())) {
                const COVFont font = page->getFont();
                page->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name,
                                                      COVRectEx(0, 441, 784, 441), page->getDescribe()));
            }
        }
    });
    return ok;
}

COVMenuBackground* PallenorModel::readBackground(xmlTextReaderPtr reader)
{
    auto* bg = new COVMenuBackground(getBgRect(true));
    menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
        if (std::strcmp(name, "name") == 0)
            bg->setImageID(value);
        else if (std::strcmp(name, "hasDoubleTypes") == 0)
            bg->setBgHasDoubleTypes(menulib::parseFlag(value));
        else if (std::strcmp(name, "pixAspect") == 0)
            bg->setPixAspect(menulib::parseBackgroundAspect(value, bg->getPixAspect()));
    });
    return bg;
}

namespace {

// Runs visit for every element called name in the library file; a missing or
// unreadable file leaves the list empty with an error line.
template <typename Visit>
void readElementFile(const char* file, const char* element, Visit&& visit)
{
    const std::string path = PallenorModel::libraryFilePath(file);
    xmlTextReaderPtr reader = menulib::openFile(path);
    if (!reader) {
        COVObject::LogMessage(OV_LOG_ERROR, "Menu library %s cannot be read.", path.c_str());
        return;
    }
    while (menulib::nextElementWithAttributes(reader))
        if (menulib::elementIs(reader, element))
            visit(reader);
    xmlTextReaderClose(reader);
    xmlFreeTextReader(reader);
}

} // namespace

void PallenorModel::InitFrameList()
{
    if (m_menuFrameList)
        return;
    m_menuFrameList = std::make_unique<COVList>();
    readElementFile("FrameXML", "Frame", [&](xmlTextReaderPtr reader) {
        auto* frame = new COVMenuFrame;
        bool ok = true;
        COVRectEx rect;
        menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
            if (std::strcmp(name, "name") == 0)
                frame->setImageID(value);
            else if (std::strcmp(name, "posRect") == 0 && menulib::readRect(value, &rect))
                frame->setFrameRect(rect);
            else if (std::strcmp(name, "thumbnailRect") == 0 && menulib::readRect(value, &rect))
                frame->setThumbnailRect(rect);
            else if (std::strcmp(name, "posRect") == 0 || std::strcmp(name, "thumbnailRect") == 0)
                ok = false;
        });
        if (ok)
            m_menuFrameList->AddObject(frame);
        else
            delete frame;
    });
}

void PallenorModel::InitButtonList()
{
    if (m_menuButtonList)
        return;
    m_menuButtonList = std::make_unique<COVList>();
    readElementFile("ButtonXML", "Button", [&](xmlTextReaderPtr reader) {
        auto* button = new COVMenuButton;
        if (readButton(reader, button))
            m_menuButtonList->AddObject(button);
        else
            delete button;
    });
}

void PallenorModel::InitBackgroundList()
{
    if (m_menuBackgroundList)
        return;
    m_menuBackgroundList = std::make_unique<COVList>();
    readElementFile("BackgroundXML", "Background",
                    [&](xmlTextReaderPtr reader) { m_menuBackgroundList->AddObject(readBackground(reader)); });
}

void PallenorModel::InitDetailOfTemplateList()
{
    if (!m_menuTemplateList)
        return;
    m_detailOfTemplateList = std::make_unique<COVList>();
    int perCategory[6] = {0};
    const int n = std::min(m_menuTemplateList->GetCount(), kMaxTemplates);
    for (int i = 0; i < n; ++i) {
        const unsigned char category = templateAt(i)->getCategory();
        int inCategory = 0;
        if (category >= 1 && category <= 5)
            inCategory = perCategory[category]++;
        m_detailOfTemplateList->AddObject(
            new COVTemplateNode(category, static_cast<unsigned char>(i), static_cast<unsigned char>(inCategory)));
    }
}

void PallenorModel::ModifyTemplateScale(COVList* list, COVSizeEx oldSize, COVSizeEx newSize)
{
    for (int i = 0; i < count(list); ++i)
        if (auto* t = at<COVMenuTemplate>(list, i))
            t->scaleDimension(oldSize.w, oldSize.h, newSize.w, newSize.h, true);
}

// ---- Pages ----

void PallenorModel::setCustomTemplateList(std::unique_ptr<COVList> pages)
{
    m_customTemplateList = std::move(pages);
    totalPage = getMenuCount();
    currentPage = 1;
    showPage(0);
}

void PallenorModel::showPage(int index)
{
    COVMenuTemplate* page = pageAt(index);
    if (!page) {
        pageBackground = nullptr;
        pageButton = nullptr;
        pageFrame = nullptr;
        pageFont = nullptr;
        return;
    }
    pageBackground = page->getBackground(getBgRect(false));
    pageButton = page->getButton();
    pageFrame = page->getFrame();
    pageFont = page->fontPtr();
    numberOfFrame = page->getNuberOfFrame();
}

COVMenuTemplate* PallenorModel::newPageFromTemplate(int templateIndex) const
{
    COVMenuTemplate* tmpl = templateAt(templateIndex);
    if (!tmpl)
        tmpl = templateAt(0);
    return tmpl ? new COVMenuTemplate(*tmpl) : nullptr;
}

void PallenorModel::InitCustomTemplateList(COVMenuTemplate* tmpl)
{
    if (!m_customTemplateList)
        m_customTemplateList = std::make_unique<COVList>();
    m_customTemplateList->Clear();
    if (!tmpl)
        tmpl = templateAt(0);
    if (!tmpl) {
        COVObject::LogMessage(OV_LOG_ERROR, "The menu template library is empty; no menu page can be made.");
        totalPage = 0;
        showPage(0);
        return;
    }
    const int n = std::min(titleCount(), kMaxTitles);
    const int perPage = std::max(1, tmpl->getNuberOfFrame());
    if (n == 0) {
        m_customTemplateList->AddObject(asObject(new COVMenuTemplate(*tmpl)));
    } else {
        for (int t = 0; t < n; ++t) {
            if (t % perPage == 0)
                m_customTemplateList->AddObject(asObject(new COVMenuTemplate(*tmpl)));
            COVMenuTemplate* last = pageAt(m_customTemplateList->GetCount() - 1);
            if (COVMenuFrame* f = last->frameAt(t % perPage))
                f->setChapterThumbnailIndex(static_cast<signed char>(t));
        }
    }
    COVMenuTemplate* last = pageAt(m_customTemplateList->GetCount() - 1);
    for (int i = 0; i < count(last->getFrame()); ++i) {
        COVMenuFrame* f = last->frameAt(i);
        if (f->getChapterThnumbnailIndex() == -1) {
            f->setSerialNumber(-1);
            f->setVisiable(false);
        }
    }
    showPage(0);
    currentPage = 1;
    totalPage = n == 0 ? 1 : (n + numberOfFrame - 1) / std::max(1, numberOfFrame);
    SetTemplateIsVisible(m_customTemplateList.get());
    SetVideoFrameDescribe(m_customTemplateList.get());
}

void PallenorModel::SetTemplateIsVisible(COVList* pages)
{
    const int n = count(pages);
    for (int i = 0; i < n; ++i) {
        auto* page = at<COVMenuTemplate>(pages, i);
        if (!page || page->getButton()->GetCount() < 3)
            continue;
        const bool previous = n > 1 && i > 0;
        const bool next = n > 1 && i < n - 1;
        page->buttonAt(0)->setIsVisible(previous);
        page->buttonAt(1)->setIsVisible(true);
        page->buttonAt(2)->setIsVisible(next);
    }
}

void PallenorModel::SetVideoFrameDescribe(COVList* pages)
{
    const int n = titleCount();
    int t = 0;
    for (int p = 0; p < count(pages) && t < n; ++p) {
        auto* page = at<COVMenuTemplate>(pages, p);
        for (int i = 0; page && i < page->getFrame()->GetCount() && t < n; ++i, ++t) {
            COVMenuFrame* f = page->frameAt(i);
            const char* name = m_videoInfo->GetVideoName(t);
            f->setDescribe(name ? name : "");
            const COVFont font = f->getFont();
            f->setFontRect(
                setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(), f->getDescribe()));
        }
    }
}

void PallenorModel::calculateFontRect(COVList* pages)
{
    for (int p = 0; p < count(pages); ++p) {
        auto* page = at<COVMenuTemplate>(pages, p);
        for (int i = 0; page && i < page->getFrame()->GetCount(); ++i) {
            COVMenuFrame* f = page->frameAt(i);
            const COVFont font = f->getFont();
            f->setFontRect(
                setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(), f->getDescribe()));
        }
    }
}

COVRectEx PallenorModel::setRectFromFontSize(int size, const char* family, COVRectEx frame, const char* text) const
{
    const QSizeF measured = OVSizeWithAttributes(QString::fromUtf8(text ? text : ""),
                                                 OVTextAttributes{menuCaptionFont(family, size), QColor(Qt::cyan)});
    return COVRectEx((frame.w - measured.width()) / 2, measured.height(), measured.width(), measured.height());
}

void PallenorModel::CustomTemplateListBeEdit()
{
    for (int i = 0; i < getMenuCount(); ++i)
        pageAt(i)->setBeEdited(true);
}

IOVDecoderInterface* PallenorModel::menuPage(int i)
{
    COVMenuTemplate* page = i >= 0 && i < totalPage ? pageAt(i) : nullptr;
    if (!page)
        return nullptr;
    page->ReleaseAudioStream();
    if (page->getImage().isNull() || page->getBeEdited())
        combinRealImageForTemplate(page);
    return page;
}

IOVDecoderInterface* PallenorModel::noneMenu()
{
    if (!m_noneMenu) {
        m_noneMenu = std::make_unique<COVMenuTemplate>(getBgRect(true));
        m_noneMenu->setIsNoneMenu(true);
        QImage blank(static_cast<int>(m_size16x9.w), static_cast<int>(m_size16x9.h),
                     QImage::Format_RGBA8888_Premultiplied);
        blank.fill(0);
        m_noneMenu->setImage(blank);
    }
    return m_noneMenu.get();
}

IOVDecoderInterface* PallenorModel::nextMenuPage()
{
    if (m_pageCounter + 1 > totalPage - 1)
        return nullptr;
    return menuPage(++m_pageCounter);
}

IOVDecoderInterface* PallenorModel::previousMenuPage()
{
    if (m_pageCounter - 1 < 0)
        return nullptr;
    return menuPage(--m_pageCounter);
}

IOVDecoderInterface* PallenorModel::menuVideo()
{
    return menuPage(0);
}

int PallenorModel::framesBeforePage(int page) const
{
    int sum = 0;
    for (int i = 0; i < page; ++i)
        if (COVMenuTemplate* p = pageAt(i))
            sum += p->getNuberOfFrame();
    return sum;
}

int PallenorModel::getBtnCount(int page) const
{
    if (page > totalPage - 1)
        return -1;
    const int n = titleCount();
    if (n == 0)
        return 0;
    if (page < totalPage - 1) {
        const COVMenuTemplate* p = pageAt(page);
        return p ? p->getNuberOfFrame() + (page == 0 ? 2 : 3) : 0;
    }
    return n - framesBeforePage(page) + (totalPage == 1 ? 1 : 2);
}

int PallenorModel::getBtnCount(int page, int type) const
{
    const int n = titleCount();
    if (n == 0)
        return 0;
    switch (type) {
    case 2:
        return 1;
    case 1:
        if (totalPage <= 1)
            return 0;
        if (page == 0)
            return 1;
        return page == totalPage - 1 ? 2 : 3;
    case 0: {
        if (page < totalPage - 1) {
            COVMenuTemplate* p = pageAt(page);
            return p ? p->getFrame()->GetCount() : 0;
        }
        int sum = 0;
        for (int i = 0; i < page; ++i)
            if (COVMenuTemplate* p = pageAt(i))
                sum += p->getFrame()->GetCount();
        return n - sum;
    }
    default:
        return 0;
    }
}

void PallenorModel::ClearData()
{
    for (COVList* list : {m_menuBackgroundList.get(), m_menuButtonList.get(), m_menuFrameList.get()})
        for (int i = 0; i < count(list); ++i)
            if (auto* item = at<COVMenuItem>(list, i))
                item->Clear();
}

void PallenorModel::ClearDataBuff()
{
    for (COVList* list : {m_menuBackgroundList.get(), m_menuButtonList.get(), m_menuFrameList.get()})
        for (int i = 0; i < count(list); ++i)
            if (auto* item = at<COVMenuItem>(list, i))
                item->ReleaseRealImage();
}

void PallenorModel::setPixAspectValue(OVPixAspect aspect)
{
    m_aspect = aspect;
    const COVSizeEx edit = aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    m_editW = edit.w;
    m_editH = edit.h;
}

void PallenorModel::setPixAspect(OVPixAspect aspect)
{
    m_aspect = aspect;
    const COVSizeEx edit = aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    m_editW = edit.w;
    m_editH = edit.h;
    if (getMenuCount() == 0)
        return;
    const COVRectEx rect4x3 = getBgRect(false);
    for (int i = 0; i < getMenuCount(); ++i) {
        COVMenuTemplate* page = pageAt(i);
        page->setBeEdited(true);
        if (aspect == OV_PIX_ASPECT_4X3)
            load_4x3_BackgroundImage(page->getBackground(rect4x3), page);
        page->switchTemplateScale(aspect, m_size4x3, m_size16x9);
    }
    if (COVMenuTemplate* shown = pageAt(currentPage - 1))
        pageBackground = shown->getBackground(rect4x3);
    emit menuWindowViewShouldUpdate();
}

// ---- Titles across pages ----

namespace {

struct FramePos {
    int page;
    int frame;
};

} // namespace

bool PallenorModel::addObject(int t)
{
    const int n = titleCount();
    if (n > kMaxTitles) {
        COVObject::LogMessage(OV_LOG_WARNING, "A DVD menu holds at most %d titles; title %d is not added.", kMaxTitles,
                              t);
        return false;
    }
    if (getMenuCount() == 0)
        return false;
    COVMenuTemplate* last = pageAt(getMenuCount() - 1);
    bool freed = false;
    for (int i = 0; i < last->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = last->frameAt(i);
        if (!f->IsVisiable()) {
            f->setVisiable(true);
            f->setSerialNumber(i);
            freed = true;
            break;
        }
    }
    if (!freed) {
        COVMenuTemplate* page = newPageFromTemplate(currentTemplateIndex);
        if (!page)
            return false;
        const COVRectEx rect4x3 = getBgRect(false);
        page->setupBackground4x3(rect4x3);
        load_4x3_BackgroundImage(page->getBackground4x3(), page);
        page->switchTemplateScale(m_aspect, m_size4x3, m_size16x9);
        for (int i = 1; i < page->getFrame()->GetCount(); ++i) {
            page->frameAt(i)->setVisiable(false);
            page->frameAt(i)->setSerialNumber(-1);
        }
        m_customTemplateList->AddObject(asObject(page));
        ++totalPage;
        SetTemplateIsVisible(m_customTemplateList.get());
        last = page;
    }

    // The insertion point.
    FramePos at{-1, -1};
    if (n == 1) {
        at = {0, 0};
        COVMenuTemplate* first = pageAt(0);
        for (int i = 1; i < first->getFrame()->GetCount(); ++i)
            if (first->frameAt(i)->IsVisiable())
                first->frameAt(i)->setVisiable(false);
    } else {
        for (int p = 0; p < getMenuCount() && at.page < 0; ++p)
            for (int i = 0; i < pageAt(p)->getFrame()->GetCount(); ++i)
                if (pageAt(p)->frameAt(i)->getChapterThnumbnailIndex() == t) {
                    at = {p, i};
                    break;
                }
        if (at.page < 0) {
            const int lastIndex = getMenuCount() - 1;
            for (int i = last->getFrame()->GetCount() - 1; i >= 0; --i)
                if (last->frameAt(i)->IsVisiable()) {
                    at = {lastIndex, i};
                    break;
                }
        }
    }
    if (at.page < 0 || !pageAt(at.page)->frameAt(at.frame))
        return true;

    // The visible frames from the insertion point on, in reading order.
    std::vector<COVMenuFrame*> walk;
    for (int p = at.page; p < getMenuCount(); ++p) {
        COVMenuTemplate* page = pageAt(p);
        const int end = std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
        for (int i = p == at.page ? at.frame : 0; i < end; ++i)
            if (page->frameAt(i)->IsVisiable())
                walk.push_back(page->frameAt(i));
    }
    COVMenuFrame* insertion = pageAt(at.page)->frameAt(at.frame);
    if (walk.empty() || walk.front() != insertion)
        walk.insert(walk.begin(), insertion);
    std::vector<Entry> collected;
    for (COVMenuFrame* f : walk)
        if (static_cast<int>(collected.size()) < kMaxTitles)
            collected.push_back(entryOf(f, 0));

    const char* name = m_videoInfo ? m_videoInfo->GetVideoName(t) : nullptr;
    insertion->setDescribe(name ? name : "");
    insertion->setChapterThumbnailIndex(static_cast<signed char>(t));
    const COVFont font = insertion->getFont();
    insertion->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name, insertion->getFrameRect(),
                                               insertion->getDescribe()));
    for (size_t k = 1; k < walk.size() && k - 1 < collected.size(); ++k) {
        const Entry& e = collected[k - 1];
        walk[k]->setDescribe(e.caption.c_str());
        walk[k]->setFont(e.font);
        walk[k]->setChapterThumbnailIndex(static_cast<signed char>(e.chapter + 1));
    }
    CustomTemplateListBeEdit();
    calculateFontRect(m_customTemplateList.get());
    return true;
}

bool PallenorModel::deleteObject(int t)
{
    FramePos at{-1, -1};
    for (int p = 0; p < getMenuCount() && at.page < 0; ++p)
        for (int i = 0; i < pageAt(p)->getFrame()->GetCount(); ++i) {
            COVMenuFrame* f = pageAt(p)->frameAt(i);
            if (f->IsVisiable() && f->getChapterThnumbnailIndex() == t) {
                at = {p, i};
                break;
            }
        }
    if (at.page < 0)
        return false;

    COVMenuTemplate* last = pageAt(getMenuCount() - 1);
    int lastZ = -1;
    for (int i = 0; i < last->getFrame()->GetCount(); ++i)
        if (last->frameAt(i)->IsVisiable())
            lastZ = last->frameAt(i)->getSerialNumber();
    for (int i = 0; i < last->getFrame()->GetCount(); ++i)
        if (last->frameAt(i)->getSerialNumber() > lastZ)
            last->frameAt(i)->SerialNumberReduce();

    // Visible frames from the deletion point: to the end of its page's frame
    // list, then the title frames of every later page.
    std::vector<COVMenuFrame*> walk;
    for (int p = at.page; p < getMenuCount(); ++p) {
        COVMenuTemplate* page = pageAt(p);
        const int end = p == at.page ? page->getFrame()->GetCount()
                                     : std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
        for (int i = p == at.page ? at.frame : 0; i < end; ++i)
            if (page->frameAt(i)->IsVisiable())
                walk.push_back(page->frameAt(i));
    }
    std::vector<Entry> collected;
    for (size_t k = 1; k < walk.size() && static_cast<int>(collected.size()) < kMaxTitles; ++k)
        collected.push_back(entryOf(walk[k], -1));
    for (size_t k = 0; k < walk.size(); ++k) {
        COVMenuFrame* f = walk[k];
        if (k < collected.size()) {
            f->setDescribe(collected[k].caption.c_str());
            f->setFont(collected[k].font);
            f->setChapterThumbnailIndex(static_cast<signed char>(collected[k].chapter));
        } else {
            f->setDescribe("add text");
            f->setVisiable(false);
            f->setChapterThumbnailIndex(-1);
            f->setSerialNumber(-1);
        }
    }

    bool anyVisible = false;
    for (int i = 0; i < last->getFrame()->GetCount(); ++i)
        anyVisible = anyVisible || last->frameAt(i)->IsVisiable();
    if (!anyVisible) {
        if (getMenuCount() == 1) {
            m_customTemplateList->Clear();
            if (COVMenuTemplate* page = newPageFromTemplate(currentTemplateIndex)) {
                if (m_aspect == OV_PIX_ASPECT_4X3) {
                    page->setupBackground4x3(getBgRect(false));
                    page->switchTemplateScale(OV_PIX_ASPECT_4X3, m_size4x3, m_size16x9);
                    load_4x3_BackgroundImage(page->getBackground4x3(), page);
                }
                for (int i = 0; i < page->getFrame()->GetCount(); ++i)
                    if (page->frameAt(i)->getChapterThnumbnailIndex() == -1) {
                        page->frameAt(i)->setVisiable(false);
                        page->frameAt(i)->setSerialNumber(-1);
                    }
                m_customTemplateList->AddObject(asObject(page));
            }
            totalPage = getMenuCount();
        } else {
            m_customTemplateList->DeleteObject(getMenuCount() - 1);
            --totalPage;
        }
        SetTemplateIsVisible(m_customTemplateList.get());
        // The shown page may have been the one that went: show one that exists.
        currentPage = std::clamp(currentPage, 1, std::max(1, getMenuCount()));
        showPage(currentPage - 1);
    }
    calculateFontRect(m_customTemplateList.get());
    CustomTemplateListBeEdit();
    return true;
}

bool PallenorModel::deleteObjects(int first, int last)
{
    if (last < first)
        return false;
    for (int i = first; i <= last; ++i)
        deleteObject(first);
    return true;
}

bool PallenorModel::moveObject(int from, int to)
{
    if (from == to)
        return true;
    std::vector<COVMenuFrame*> frames;
    for (int p = 0; p < getMenuCount(); ++p)
        for (int i = 0; i < pageAt(p)->getFrame()->GetCount(); ++i)
            frames.push_back(pageAt(p)->frameAt(i));
    int source = -1, destination = -1;
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        if (source < 0 && frames[i]->getChapterThnumbnailIndex() == from)
            source = i;
        if (destination < 0 && frames[i]->getChapterThnumbnailIndex() == to)
            destination = i;
    }
    if (source < 0 || destination < 0)
        return true;
    const COVFont sourceFont = frames[source]->getFont();
    const std::string sourceCaption = frames[source]->getDescribe();
    if (to < from) {
        COVFont font = sourceFont;
        std::string caption = sourceCaption;
        for (int i = destination; i <= source; ++i) {
            COVMenuFrame* f = frames[i];
            if (!f->IsVisiable())
                continue;
            const COVFont keptFont = f->getFont();
            const std::string keptCaption = f->getDescribe();
            f->setFont(font);
            f->setDescribe(caption.c_str());
            font = keptFont;
            caption = keptCaption;
        }
    } else {
        COVMenuFrame* previous = frames[source];
        for (int i = source + 1; i <= destination; ++i) {
            COVMenuFrame* f = frames[i];
            if (!f->IsVisiable())
                continue;
            previous->setFont(f->getFont());
            previous->setDescribe(f->getDescribe());
            previous = f;
        }
        frames[destination]->setFont(sourceFont);
        frames[destination]->setDescribe(sourceCaption.c_str());
    }
    calculateFontRect(m_customTemplateList.get());
    CustomTemplateListBeEdit();
    return true;
}

bool PallenorModel::switchObject(int a, int b)
{
    const int n = titleCount();
    if (a == b || a >= n || b >= n || a < 0 || b < 0)
        return false;
    const auto frameOfTitle = [&](int t) -> COVMenuFrame* {
        int sum = 0;
        for (int p = 0; p < getMenuCount(); ++p) {
            const int perPage = pageAt(p)->getNuberOfFrame();
            if (sum + perPage > t)
                return pageAt(p)->frameAt(t - sum);
            sum += perPage;
        }
        return nullptr;
    };
    COVMenuFrame* fa = frameOfTitle(a);
    COVMenuFrame* fb = frameOfTitle(b);
    if (!fa || !fb)
        return false;
    const std::string caption = fa->getDescribe();
    const COVRectEx rect = fa->getFontRect();
    const COVFont font = fa->getFont();
    fa->setDescribe(fb->getDescribe());
    fa->setFontRect(fb->getFontRect());
    fa->setFont(fb->getFont());
    fb->setDescribe(caption.c_str());
    fb->setFontRect(rect);
    fb->setFont(font);
    return true;
}

void PallenorModel::updateVideoTitle(const char* text, int t)
{
    for (int p = 0; p < getMenuCount(); ++p)
        for (int i = 0; i < pageAt(p)->getFrame()->GetCount(); ++i) {
            COVMenuFrame* f = pageAt(p)->frameAt(i);
            if (f->getChapterThnumbnailIndex() != t)
                continue;
            f->setDescribe(text ? text : "");
            const COVFont font = f->getFont();
            f->setFontRect(
                setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(), f->getDescribe()));
            return;
        }
}

// ---- Pictures ----

QSize PallenorModel::renderSize() const
{
    const bool pal = getNorm() == OV_NORM_PAL;
    if (m_aspect == OV_PIX_ASPECT_16X9)
        return pal ? QSize(1024, 576) : QSize(852, 480);
    return pal ? QSize(768, 576) : QSize(640, 480);
}

void PallenorModel::combinRealImageForTemplate(COVMenuTemplate* page)
{
    if (!page)
        return;
    page->setBeEdited(false);
    const QSize size = renderSize();
    const double W = size.width(), H = size.height();
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);

    COVMenuTemplate copy(*page);
    copy.setImage(QImage());
    COVMenuBackground* bg = copy.getBackground(getBgRect(false));
    const COVRectEx bgRect = bg->getBackgroundRect();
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
    int order[kMaxFramesPerPage];
    std::fill(std::begin(order), std::end(order), -1);
    const int frames = copy.getFrame()->GetCount();
    for (int i = 0; i < frames; ++i) {
        const int z = copy.frameAt(i)->getSerialNumber();
        if (z >= 0 && z < kMaxFramesPerPage)
            order[z] = i;
    }
    // Every slot: a frame may keep a z-order at or above the frame count (after a removal).
    for (int k = 0; k < kMaxFramesPerPage; ++k) {
        if (order[k] < 0)
            continue;
        COVMenuFrame* f = copy.frameAt(order[k]);
        if (f->getChapterThnumbnailIndex() == -1)
            continue;
        const COVRectEx fr = f->getFrameRect();
        if (!f->getThumbnail().isNull())
            p.drawImage(OVFlipRect(fr, H), f->getThumbnail());
        if (m_videoInfo) {
            const QImage title = m_videoInfo->GetVideoThumbnail(f->getChapterThnumbnailIndex());
            const COVRectEx tr = f->getThumbnialRect();
            if (!title.isNull()) {
                // Filled and centred: a title's picture keeps its shape in any window.
                const QRectF target = OVFlipRect(COVRectEx(tr.x + fr.x, tr.y + fr.y, tr.w, tr.h), H);
                p.drawImage(target, title, OVHandleImage::FillSourceRect(title.size(), target.size()));
            }
        }
        const COVRectEx cr = f->getFontRect();
        drawText(f->getDescribe(), f->getFont(), fr.x + cr.x, fr.y - cr.y);
    }
    const COVRectEx titleRect = copy.getFontRect();
    drawText(copy.getDescribe(), copy.getFont(), titleRect.x, H - titleRect.y - 15);
    p.end();
    page->ReleaseRealImage();
    page->setImage(image);
}

std::string PallenorModel::getImagePath(const char* name)
{
    if (!plainName(name))
        return std::string();
    const QString path = OVHandleImage::designerResourceFolder() + QLatin1Char('/') + QString::fromUtf8(name) + ".png";
    return QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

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
    m_framesLoaded = true;
    for (int i = 0; i < count(m_menuFrameList.get()); ++i) {
        auto* f = at<COVMenuFrame>(m_menuFrameList.get(), i);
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
    const std::string path = PallenorModel::getImagePath(name);
    const QImage image = path.empty() ? QImage() : OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
    if (element)
        element->setThumbnail(image);
    return image;
}

} // namespace

void PallenorModel::loadImageForTemplateList()
{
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
        COVMenuFrame* first = tmpl->frameAt(0);
        if (first && first->getThumbnail().isNull()) {
            const QImage image =
                sharedPicture(elementNamed<COVMenuFrame>(m_menuFrameList.get(), first->getImageID()), first->getImageID());
            for (int i = 0; i < tmpl->getFrame()->GetCount(); ++i)
                tmpl->frameAt(i)->setThumbnail(image);
        }
        tmpl->setThumbnail(tmpl->combiningImage(bg, tmpl->getButton(), tmpl->getFrame()));
    }
}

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
    if (!m_menuBackgroundList4x3)
        m_menuBackgroundList4x3 = std::make_unique<COVList>();
    m_menuBackgroundList4x3->AddObject(new COVMenuImageLoadedRecode(name, image));
}

void PallenorModel::load_4x3_BackgroundImage(COVMenuBackground* background, COVMenuTemplate* page)
{
    if (!background || !page)
        return;
    const COVRectEx rect4x3 = getBgRect(false);
    if (!background->BgHasDoubleTypes()) {
        COVMenuBackground copy(*background);
        copy.setBackgroundRect(rect4x3);
        copy.setPixAspect(OV_PIX_ASPECT_4X3);
        page->setBackground(copy, OV_PIX_ASPECT_4X3);
        return;
    }
    const std::string name = background->getImageID();
    bool cached = false;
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
        AddObjectToBackground4x3(name.c_str(), image);
    }
    page->setBackgroundImage4x3(image, rect4x3);
    page->setBackgroundID4x3(name.c_str(), rect4x3);
}

// ---- DVD geometry and size ----

COVRectEx PallenorModel::_flipCoordinateY(COVRectEx r) const
{
    const double lines = getNorm() == OV_NORM_NTSC ? 480.0 : 576.0;
    r.y = lines - r.y - r.h;
    return r;
}

COVRectEx PallenorModel::getTitleRect(int page, int title) const
{
    const int n = titleCount();
    COVMenuTemplate* p = pageAt(page);
    if (n == 0 || !p || title < 0)
        return COVRectEx();
    const int onPage = page < totalPage - 1 ? p->getNuberOfFrame() : n - framesBeforePage(page);
    COVMenuFrame* f = p->frameAt(title);
    if (title >= onPage || !f)
        return COVRectEx();
    const COVSizeEx area = m_aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    return _flipCoordinateY(scaleRectToVidoDimention(f->getFrameRect(), area.w, area.h, getNorm()));
}

COVRectEx PallenorModel::getPPNRect(int page, OVMenuButtonType type) const
{
    COVRectEx r;
    if (COVMenuTemplate* p = pageAt(page))
        for (int i = 0; i < p->getButton()->GetCount(); ++i)
            if (p->buttonAt(i)->getButtonType() == type) {
                r = p->buttonAt(i)->getButtonRect();
                break;
            }
    const COVSizeEx area = m_aspect == OV_PIX_ASPECT_16X9 ? m_size16x9 : m_size4x3;
    return _flipCoordinateY(scaleRectToVidoDimention(r, area.w, area.h, getNorm()));
}

int64_t PallenorModel::_menuSizeExcept(int page)
{
    int64_t seconds = 0;
    for (int i = 0; i < getMenuCount(); ++i) {
        if (i == page)
            continue;
        COVMenuTemplate* p = pageAt(i);
        seconds += p->GetFileLength() / 10000000;
        p->ReleaseAudioStream();
    }
    return seconds * kMenuBytesPerMinute / 60;
}

int64_t PallenorModel::getMenuSize()
{
    if (titleCount() == 0)
        return 0;
    return _menuSizeExcept(-1);
}

int64_t PallenorModel::estimateMenuSize(int page, int64_t seconds)
{
    return _menuSizeExcept(page) + seconds * kMusicBytesPerSecond;
}
