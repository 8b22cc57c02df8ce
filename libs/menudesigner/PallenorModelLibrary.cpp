// Reading the four library files (templates, frames, buttons, backgrounds).
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include "OVHandleImage.h"

#include "OVCoreLib/OVUtf8.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace PallenorModelLists;

std::string PallenorModel::libraryFilePath(const char* name)
{
    return (OVHandleImage::designerResourceFolder() + QLatin1Char('/') + QString::fromUtf8(name) + ".xml")
        .toStdString();
}

void PallenorModel::InitTemplateList()
{
    // An existing list, even an empty one left by a failed read, ends the call. The file is
    // therefore read once and the scaling below is not applied twice to the same pages.
    if (m_menuTemplateList)
        return;
    m_menuTemplateList = std::make_unique<COVList>();
    const std::string path = libraryFilePath("TemplateXML");
    if (xmlTextReaderPtr reader = menulib::openFile(path))
        InitTemplateList(m_menuTemplateList.get(), reader);
    else
        COVObject::LogMessage(OV_LOG_ERROR, "Menu template library %s cannot be read.", path.c_str());
    // Rectangles in the file are taken as laid out on 852 by 480. The reader overload leaves them
    // that way, so whoever calls it directly has to do this step as well.
    ModifyTemplateScale(m_menuTemplateList.get(), COVSizeEx(852, 480), m_size16x9);
    // The detail nodes store positions in the template list, so they are built after the list is
    // filled.
    InitDetailOfTemplateList();
}

// Reads in one pass with page as the state: Template starts a page, Frame and Button fill it, and
// Text checks it and hands it to the list. Text must therefore come last in each template, since
// whatever follows it is skipped until the next Template.
void PallenorModel::InitTemplateList(COVList* list, xmlTextReaderPtr reader)
{
    if (!reader)
        return;
    std::unique_ptr<COVMenuTemplate> page;
    // Stays set until the next Template, so one bad rectangle in a frame, button or text is enough
    // to drop the whole page.
    bool refused = false; // a rectangle of the page was refused: the page goes
    while (menulib::nextElementWithAttributes(reader)) {
        if (menulib::elementIs(reader, "TemplateInfo")) {
            menulib::forEachAttribute(reader, [&](const char* name, const char* value) {
                if (std::strcmp(name, "defaultTemplateIndex") == 0)
                    currentTemplateIndex = menulib::parseInt(value);
            });
        } else if (menulib::elementIs(reader, "Template")) {
            // Assigning here also destroys a page whose Text never came.
            page = std::make_unique<COVMenuTemplate>(getBgRect(true));
            refused = false;
            readAttribute(reader, page.get());
        } else if (!page) {
            continue;
        } else if (menulib::elementIs(reader, "Frame")) {
            auto* frame = new COVMenuFrame;
            // -4 stands for "no serialNumber in the file". If it is still there after reading, the
            // frame takes its position on the page; the count is read before the frame is added,
            // so the third frame gets 2.
            frame->setSerialNumber(-4);
            refused |= !readFrameForTemplate(frame, reader);
            if (frame->getSerialNumber() == -4)
                frame->setSerialNumber(page->getFrame()->GetCount());
            // The frame joins the page even when its rectangle was refused. The page then owns it
            // and it goes when the page is dropped at Text.
            page->getFrame()->AddObject(frame);
        } else if (menulib::elementIs(reader, "Button")) {
            auto* button = new COVMenuButton;
            refused |= !readButton(reader, button);
            page->getButton()->AddObject(button);
        } else if (menulib::elementIs(reader, "Text")) {
            // Text is read before the checks because its own rectangle can refuse the page too.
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
                // The limit of 255 keeps list positions within 0 to 254, which fit the unsigned
                // char that InitDetailOfTemplateList stores them in.
                COVObject::LogMessage(OV_LOG_WARNING, "Menu template %s dropped: more than %d templates.",
                                      page->getImageID(), kMaxTemplates);
            } else {
                list->AddObject(asObject(page.release()));
            }
            // Frees a page that was dropped. For an accepted page the pointer was already released
            // to the list, so this does nothing. Either way later elements find no page until the
            // next Template.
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
            // When the flag went to the 4:3 background, the 16:9 one gets it as well, so that both
            // agree whichever aspect is shown.
            if (bg == page->getBackground4x3() && page->getBackground16x9())
                page->getBackground16x9()->setBgHasDoubleTypes(flag);
        } else if (std::strcmp(name, "numberOfFrame") == 0) {
            page->setNuberOfFrame(menulib::parseInt(value));
        } else if (std::strcmp(name, "category") == 0) {
            page->setCategory(menulib::parseCategory(value, page->getCategory()));
        } else if (std::strcmp(name, "audioName") == 0) {
            // An empty audioName leaves the page's present audio name alone.
            if (*value)
                page->setAudioName(value);
        }
    });
}

// A rectangle that cannot be read makes the result false but does not stop the reading, so the
// other attributes are still set. The caller decides what to do with the frame.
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
            // The index is kept in a signed char, whose upper end of 127 just covers 128 titles
            // counted from 0. The value -1 means that the frame shows no title;
            // InitCustomTemplateList looks for it to hide unused frames.
            frame->setChapterThumbnailIndex(static_cast<signed char>(menulib::parseInt(value)));
        } else if (std::strcmp(name, "visible") == 0) {
            frame->setVisiable(menulib::parseFlag(value));
        } else if (std::strcmp(name, "serialNumber") == 0) {
            frame->setSerialNumber(menulib::parseInt(value));
        } else if (std::strcmp(name, "font") == 0) {
            frame->setFont(menulib::parseFont(value));
        } else if (std::strcmp(name, "describe") == 0) {
            frame->setDescribe(value);
            // The caption is measured with the font and frame rectangle the frame has at this
            // moment, so font and posRect need to come before describe for their values to count.
            const COVFont font = frame->getFont();
            frame->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name, frame->getFrameRect(),
                                                   frame->getDescribe()));
        }
    });
    return ok;
}

// The posRect test appears twice: the first branch also needs readRect to succeed, so the second
// is reached only by a bad rectangle. On false the template reader drops the whole page, while
// InitButtonList deletes just the button.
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
            // The caption is measured only while the page has no rectangle of its own, so a
            // posRect read earlier wins, and one read later overwrites the measured one. Of the
            // fixed frame only the width of 784 counts: a caption 200 wide starts at (784 - 200) /
            // 2 = 292.
            if (OVRectNearlyEqual(page->getFontRect(), COVRectEx())) {
                const COVFont font = page->getFont();
                page->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name,
                                                      COVRectEx(0, 441, 784, 441), page->getDescribe()));
            }
        }
    });
    return ok;
}

// The caller owns the returned background. There is no rectangle to refuse, so unlike the frame
// and button readers this one has no failure result.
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
    // visit is called while the reader stands on the matching element, so it can read the
    // attributes straight away. It must not free the reader, which is still needed for the next
    // step and is freed below.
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
    // The list is made before the file is opened, so after a failed read callers find an empty
    // list rather than null, and later calls do not try again.
    m_menuFrameList = std::make_unique<COVList>();
    readElementFile("FrameXML", "Frame", [&](xmlTextReaderPtr reader) {
        auto* frame = new COVMenuFrame;
        // Here a bad rectangle costs only the one frame, not a whole page as in a template.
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
        // A refused frame never reaches the list, so nothing else would free it and it is deleted
        // here.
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
        // The same reader serves the template pages, so buttons in both files accept the same
        // attributes.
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
    // Each call starts a new list, so nodes of an earlier call are not kept beside the new ones.
    m_detailOfTemplateList = std::make_unique<COVList>();
    // Indexed by category directly. Slots 1 to 5 are counted and slot 0 stays unused.
    int perCategory[6] = {0};
    // The cap keeps i within the unsigned char it is cast to below.
    const int n = std::min(m_menuTemplateList->GetCount(), kMaxTemplates);
    for (int i = 0; i < n; ++i) {
        const unsigned char category = templateAt(i)->getCategory();
        int inCategory = 0;
        // Numbers the templates within their category: categories 2, 1, 2 get 0, 0, 1. A category
        // outside 1 to 5 always gets 0, which also keeps the index inside the array.
        if (category >= 1 && category <= 5)
            inCategory = perCategory[category]++;
        m_detailOfTemplateList->AddObject(
            new COVTemplateNode(category, static_cast<unsigned char>(i), static_cast<unsigned char>(inCategory)));
    }
}

// A null list counts as empty. Nothing records that the scaling ran, so oldSize must be the size
// the pages are laid out for at the time of the call.
void PallenorModel::ModifyTemplateScale(COVList* list, COVSizeEx oldSize, COVSizeEx newSize)
{
    for (int i = 0; i < count(list); ++i)
        if (auto* t = at<COVMenuTemplate>(list, i))
            t->scaleDimension(oldSize.w, oldSize.h, newSize.w, newSize.h, true);
}
