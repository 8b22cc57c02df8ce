// The menu document: the designer's pages as an XML tree of the template
// library's form, written and read back.
#include "PallenorControl.h"

#include "OVHandleImage.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVNumberText.h"
#include "OVCoreLib/OVUtf8.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The reader keeps the first 9 characters of each comma-separated token, the
// blank after a comma included: each number gets as many decimals as fit.
std::string fittedNumber(double value, size_t room)
{
    // Tries six decimals first and drops one at a time until the text fits: 123.456 with room for
    // 9 gives "123.45600", with room for 8 "123.4560".
    for (int decimals = 6; decimals > 0; --decimals) {
        std::string text = OVFormatFixed(value, decimals);
        if (text.size() <= room)
            return text;
    }
    // The whole part is never shortened; without decimals the number goes out at whatever length
    // it has.
    return OVFormatFixed(value, 0);
}

// The first token has all 9 characters for its number. The other three start with a blank, which
// counts, so their numbers get 8. The closing comma ends the fourth token like the others.
std::string rectText(const COVRectEx& r)
{
    constexpr size_t kToken = 9;
    return fittedNumber(r.x, kToken) + ", " + fittedNumber(r.y, kToken - 1) + ", " + fittedNumber(r.w, kToken - 1) +
           ", " + fittedNumber(r.h, kToken - 1) + ",";
}

// Name, colour in hexadecimal, size and style, each closed by a comma. The size loses its
// fraction, so 12.7 is written as 12.
std::string fontText(const COVFont& f)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s, 0x%x, %d, %d,", f.name, f.color, static_cast<int>(f.size),
                  static_cast<int>(f.style));
    return buffer;
}

// libxml2 copies the value, so a temporary string may be passed. xmlNewProp adds without looking
// for an attribute of that name, so give each name once per node.
void setAttribute(xmlNodePtr node, const char* name, const std::string& value)
{
    xmlNewProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

const char* flag(bool b)
{
    return b ? "true" : "false";
}

// Null for a missing list, an index out of range or an object of another type, so callers need to
// test only the result.
template <typename T>
T* itemAt(const COVList* list, int i)
{
    return list && i >= 0 && i < list->GetCount() ? dynamic_cast<T*>(list->GetObject(i)) : nullptr;
}

// The thumbnail of the library element named id, loaded into the element first
// when it has none; null when the library has no such element.
QImage libraryThumbnail(const COVList* list, const char* id)
{
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* e = itemAt<COVMenuItem>(list, i);
        if (!e || std::strcmp(e->getImageID(), id) != 0)
            continue;
        // The loaded picture stays in the library element, so further pages using the same element
        // don't read the file again. Without a path the picture stays null, and callers then keep
        // what their own element has.
        if (e->getThumbnail().isNull()) {
            const std::string path = PallenorModel::getImagePath(e->getImageID());
            if (!path.empty())
                e->setThumbnail(OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100));
        }
        return e->getThumbnail();
    }
    return QImage();
}

} // namespace

// Appends one Frame element per frame in list order; a null page adds nothing. The caption's own
// rectangle is not written, so loadMenuXMLData works it out again. Once added, a node belongs to
// the tree and is freed with it.
void PallenorControl::saveFrameForTemplate(COVMenuTemplate* page, xmlNodePtr templateNode)
{
    for (int i = 0; page && i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        xmlNodePtr node = xmlNewNode(nullptr, BAD_CAST "Frame");
        setAttribute(node, "name", f->getImageID());
        setAttribute(node, "posRect", rectText(f->getFrameRect()));
        setAttribute(node, "thumbnailRect", rectText(f->getThumbnialRect()));
        setAttribute(node, "thumbnailIndex", std::to_string(f->getChapterThnumbnailIndex()));
        setAttribute(node, "visible", flag(f->IsVisiable()));
        setAttribute(node, "serialNumber", std::to_string(f->getSerialNumber()));
        setAttribute(node, "font", fontText(f->getFont()));
        setAttribute(node, "describe", OVUtf8Cut(f->getDescribe(), 127));
        xmlAddChild(templateNode, node);
    }
}

// Builds a tree without a document around it: TemplateInfo first, then one Template per page
// holding its Frame elements, its Button elements and a Text element for the page title. The
// caller frees the root or attaches it to a document.
xmlNodePtr PallenorControl::getMenuXMLData()
{
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "CustomTemplateList");
    xmlNodePtr info = xmlNewNode(nullptr, BAD_CAST "TemplateInfo");
    setAttribute(info, "defaultTemplateIndex", std::to_string(m_model->currentTemplateIndex));
    xmlAddChild(root, info);
    const COVRectEx rect4x3 = m_model->getBgRect(false);
    for (int p = 0; p < m_model->getMenuCount(); ++p) {
        COVMenuTemplate* page = m_model->pageAt(p);
        COVMenuBackground* bg = page->getBackground(rect4x3);
        xmlNodePtr node = xmlNewNode(nullptr, BAD_CAST "Template");
        setAttribute(node, "name", page->getImageID());
        // The aspect comes from the model, not from the page, so each page of one document carries
        // the same value.
        setAttribute(node, "pixelAspect", m_model->getPixAspect() == OV_PIX_ASPECT_16X9 ? "16x9" : "4x3");
        setAttribute(node, "hasDoubleTypes", flag(bg->BgHasDoubleTypes()));
        setAttribute(node, "background", bg->getImageID());
        // This is the page's own count, which need not equal the number of Frame elements written
        // below; loading takes the smaller of the two.
        setAttribute(node, "numberOfFrame", std::to_string(page->getNuberOfFrame()));
        setAttribute(node, "audioName", page->getAudioName());
        const char* word = menulib::categoryWord(page->getCategory());
        setAttribute(node, "category", word ? word : "");
        saveFrameForTemplate(page, node);
        for (int i = 0; i < page->getButton()->GetCount(); ++i) {
            COVMenuButton* b = page->buttonAt(i);
            xmlNodePtr button = xmlNewNode(nullptr, BAD_CAST "Button");
            setAttribute(button, "name", b->getImageID());
            const OVMenuButtonType type = b->getButtonType();
            // Only previous, play and next are written with a type; another kind of button gets no
            // buttonType attribute.
            if (type == OV_MENU_BUTTON_PREVIOUS || type == OV_MENU_BUTTON_PLAY || type == OV_MENU_BUTTON_NEXT)
                setAttribute(button, "buttonType", menulib::buttonTypeWord(type));
            setAttribute(button, "posRect", rectText(b->getButtonRect()));
            setAttribute(button, "visible", flag(b->IsVisible()));
            xmlAddChild(node, button);
        }
        xmlNodePtr text = xmlNewNode(nullptr, BAD_CAST "Text");
        setAttribute(text, "font", fontText(page->getFont()));
        setAttribute(text, "posRect", rectText(page->getFontRect()));
        setAttribute(text, "caption", page->getDescribe());
        xmlAddChild(node, text);
        xmlAddChild(root, node);
    }
    return root;
}

// Reads into a separate list first, so the present pages are replaced only once the document has
// given at least one. Then it refills the pictures, which the document names but does not hold,
// and brings the controls into step.
bool PallenorControl::loadMenuXMLData(xmlTextReaderPtr reader)
{
    if (!reader)
        return false;
    // Kept because reading works on the model itself; a refused document must leave the index as
    // it was.
    const int oldIndex = m_model->currentTemplateIndex;
    auto pages = std::make_unique<COVList>();
    m_model->InitTemplateList(pages.get(), reader);
    if (pages->GetCount() == 0) {
        // Nothing to show: the present pages stay.
        m_model->currentTemplateIndex = oldIndex;
        COVObject::LogMessage(OV_LOG_ERROR, "The menu document holds no page; the menu is left as it was.");
        return false;
    }
    // The list passes to the model here, so the pages are reached through pageAt from now on. Page
    // 0 exists, as an empty list was refused above.
    m_model->setCustomTemplateList(std::move(pages));
    COVMenuTemplate* first = m_model->pageAt(0);
    // The first page decides the aspect for the whole menu.
    m_model->setPixAspectValue(first->getPixAspect());
    synchronizeMenuModelData();

    const int titles = m_model->titleCount();
    if (titles > 0) {
        // The library lists must be filled before the loop, since libraryThumbnail searches them
        // by name.
        m_model->InitBackgroundList();
        m_model->InitButtonList();
        m_model->InitFrameList();
        const COVRectEx rect4x3 = m_model->getBgRect(false);
        for (int p = 0; p < m_model->getMenuCount(); ++p) {
            COVMenuTemplate* page = m_model->pageAt(p);
            COVMenuBackground* wide = page->getBackground16x9();
            if (page->getPixAspect() == OV_PIX_ASPECT_4X3) {
                COVMenuBackground* b4 = page->getBackground(rect4x3);
                // A background with a separate 4:3 picture is looked up among those already
                // loaded, then read from the resource named with the suffix: "Sky" becomes
                // "Sky_4x3". The result is stored under the plain name for the next page that uses
                // it.
                if (b4->BgHasDoubleTypes()) {
                    QImage image = m_model->FindBackground4x3(b4->getImageID());
                    if (image.isNull()) {
                        const std::string path = PallenorModel::getImagePath(
                            (OVUtf8Cut(b4->getImageID(), 127) + "_4x3").c_str());
                        if (!path.empty())
                            image = OVHandleImage::CreateThumbnailImageWithPath(path.c_str(), 100);
                        m_model->AddObjectToBackground4x3(b4->getImageID(), image);
                    }
                    b4->setThumbnail(image);
                }
                if (wide) {
                    // The 16:9 background takes the 4:3 one's name, so both aspects of the page
                    // show the same library element.
                    wide->setImageID(b4->getImageID());
                    const QImage image = libraryThumbnail(m_model->menuBackgroundList(), wide->getImageID());
                    if (!image.isNull())
                        wide->setThumbnail(image);
                    // Without a separate 4:3 picture the library's one serves both aspects.
                    if (!b4->BgHasDoubleTypes() && !image.isNull())
                        b4->setThumbnail(image);
                }
            } else if (wide) {
                const QImage image = libraryThumbnail(m_model->menuBackgroundList(), wide->getImageID());
                if (!image.isNull())
                    wide->setThumbnail(image);
            }
            // The stated count and the number of frames read can differ; the smaller one keeps
            // frameAt within the list.
            const int frames = std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
            for (int i = 0; i < frames; ++i) {
                COVMenuFrame* f = page->frameAt(i);
                const QImage image = libraryThumbnail(m_model->menuFrameList(), f->getImageID());
                // A frame whose picture isn't found keeps its present thumbnail and caption
                // rectangle.
                if (image.isNull())
                    continue;
                f->setThumbnail(image);
                const COVFont font = f->getFont();
                // The caption rectangle is not in the document, so it is derived from the font,
                // the frame's rectangle and the text.
                f->setFontRect(m_model->setRectFromFontSize(static_cast<int>(font.size), font.name, f->getFrameRect(),
                                                            f->getDescribe()));
            }
            for (int i = 0; i < page->getButton()->GetCount(); ++i) {
                COVMenuButton* b = page->buttonAt(i);
                const QImage image = libraryThumbnail(m_model->menuButtonList(), b->getImageID());
                if (!image.isNull())
                    b->setThumbnail(image);
            }
        }
    } else {
        m_model->InitCustomTemplateList(nullptr);
    }
    // Without titles the indicator shows a single page, however many the document had.
    setTotalPage(titles > 0 ? m_model->getMenuCount() : 1);
    if (m_model->pageAt(0) && m_model->pageAt(0)->getPixAspect() == OV_PIX_ASPECT_4X3)
        setPairOfBtnState(OV_PIX_ASPECT_4X3);
    _checkMusic();
    _updateMusic();
    updateTips();
    setListViewSelectItem(m_model->currentTemplateIndex);
    return true;
}
