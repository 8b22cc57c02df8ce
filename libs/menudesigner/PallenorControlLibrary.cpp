// The library list of the designer: its data source, what it shows and
// applying a clicked template or element to the pages.
#include "PallenorControl.h"

#include "OVMenuMusicField.h"
#include "OVMenuWindowView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bounds and type are checked together: a null list, an index outside 0..count-1 (such as the -1
// of a failed lookup) or an object of another class gives nullptr. Callers can therefore pass a
// lookup result straight in and test only the pointer.
template <typename T>
T* itemAt(const COVList* list, int64_t i)
{
    if (!list || i < 0 || i >= list->GetCount())
        return nullptr;
    return dynamic_cast<T*>(list->GetObject(static_cast<int>(i)));
}

COVTemplateNode* nodeAt(const COVList* list, int i)
{
    return itemAt<COVTemplateNode>(list, i);
}

struct CellSize {
    double w, h;
};
// Indexed by list kind: 0 backgrounds, 1 buttons, 2 frames, 3 templates. setSourceList reads it
// only after checking that the kind is 0 to 3, so a new kind needs an entry here as well as a
// wider check.
constexpr CellSize kCells[] = {{168, 100}, {40, 40}, {150, 100}, {168, 111}};

// The chosen list kind, the category filter and the changed flag live in this shared object, not
// in members of the control; the music methods use the same one.
PallenorState& state()
{
    return PallenorState::shared();
}

} // namespace

// ---- Data source ----

int64_t PallenorControl::numberOfItemsInImageListView(ZKImageListView*)
{
    // The kind numbers are those setSourceList records. Only templates are filtered by category,
    // so only their count can be smaller than the whole list; an unknown kind gives an empty list.
    switch (state().currentImageList) {
    case 0:
        return m_model->menuBackgroundList() ? m_model->menuBackgroundList()->GetCount() : 0;
    case 1:
        return m_model->menuButtonList() ? m_model->menuButtonList()->GetCount() : 0;
    case 2:
        return m_model->menuFrameList() ? m_model->menuFrameList()->GetCount() : 0;
    case 3:
        return _countOfTemplateOfCategory(state().currentTemplateCategory);
    default:
        return 0;
    }
}

QImage PallenorControl::imageListView_thumbnailForItem(ZKImageListView*, int64_t index)
{
    switch (state().currentImageList) {
    case 0:
        if (auto* e = itemAt<COVMenuItem>(m_model->menuBackgroundList(), index))
            return e->getThumbnail();
        return QImage();
    case 1:
        if (auto* e = itemAt<COVMenuItem>(m_model->menuButtonList(), index))
            return e->getThumbnail();
        return QImage();
    case 2:
        if (auto* e = itemAt<COVMenuItem>(m_model->menuFrameList(), index))
            return e->getThumbnail();
        return QImage();
    case 3: {
        // The list counts positions inside the chosen category, while templateAt wants the
        // position in the whole template list. A position without a match becomes -1, which
        // templateAt turns into null and so into an empty image.
        const int t = _categoryIndexChangeToTemplateIndex(static_cast<int>(index), state().currentTemplateCategory);
        COVMenuTemplate* tmpl = m_model->templateAt(t);
        if (!tmpl)
            return QImage();
        // Thumbnails are loaded on demand: the first missing one starts loading for the whole
        // template list, and the thumbnail is then read again rather than kept from before.
        if (tmpl->getThumbnail().isNull())
            m_model->loadImageForTemplateList();
        return tmpl->getThumbnail();
    }
    default:
        return QImage();
    }
}

std::optional<QString> PallenorControl::imageListView_nameForItem(ZKImageListView*, int64_t index)
{
    // Only templates have a caption in the list, taken from their image ID; for the other kinds
    // nullopt says there is no name.
    if (state().currentImageList != 3)
        return std::nullopt;
    const int t = _categoryIndexChangeToTemplateIndex(static_cast<int>(index), state().currentTemplateCategory);
    if (COVMenuTemplate* tmpl = m_model->templateAt(t))
        return QString::fromUtf8(tmpl->getImageID());
    return std::nullopt;
}

// ---- Lookups ----

int PallenorControl::_findResourceInList(COVList* list, COVMenuItem* element) const
{
    if (!list || !element)
        return -1;
    // Elements are matched by image ID and not by address, so an element on a page finds its
    // library entry although the two are separate objects. With equal IDs the first entry wins.
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* e = itemAt<COVMenuItem>(list, i); e && std::strcmp(e->getImageID(), element->getImageID()) == 0)
            return i;
    return -1;
}

int PallenorControl::_countOfTemplateOfCategory(int category) const
{
    const COVList* nodes = m_model->detailOfTemplateList();
    if (!nodes)
        return 0;
    // Category 0 stands for all templates, so nothing needs to be compared.
    if (category == 0)
        return nodes->GetCount();
    int n = 0;
    for (int i = 0; i < nodes->GetCount(); ++i)
        if (nodeAt(nodes, i)->getCategory() == category)
            ++n;
    return n;
}

// Turns a position in the filtered list into an index in the whole template list. With filter 4
// and position 2, the node holding category 4 and index-in-category 2 is searched; if its
// getIndex() is 17, the result is 17. Without a match the result is -1.
int PallenorControl::_categoryIndexChangeToTemplateIndex(int index, int category) const
{
    // Unfiltered, both numberings are the same. The index is passed on unchecked, so the range
    // test is left to templateAt.
    if (category == 0)
        return index;
    int found = -1;
    const COVList* nodes = m_model->detailOfTemplateList();
    for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
        COVTemplateNode* n = nodeAt(nodes, i);
        if (n->getCategory() == category && n->getIndexInCategory() == index)
            found = n->getIndex();
    }
    return found;
}

// ---- What the list shows ----

void PallenorControl::highlightPageTemplate()
{
    COVMenuTemplate* page = m_model->pageAt(0);
    if (!page || !m_model->customTemplateList())
        return;
    // -2 is handed to the list when the page's template is not among the items shown, for example
    // because the filter hides it.
    int shown = -2;
    COVList* templates = m_model->menuTemplateList();
    const int t = _findResourceInList(templates, page);
    const int filter = state().currentTemplateCategory;
    if (t >= 0) {
        if (filter == 0) {
            // The node is fetched at the template's own position, so the detail list has to stay
            // in the same order as the template list.
            shown = t;
        } else if (COVTemplateNode* n = nodeAt(m_model->detailOfTemplateList(), t); n && n->getCategory() == filter) {
            shown = n->getIndexInCategory();
        }
    }
    m_templateList->setSelectedItem(shown);
}

void PallenorControl::setSourceList(int kind)
{
    // Asking for the kind already shown does nothing: no reload, and the selection stays as it is.
    if (kind == state().currentImageList)
        return;
    if (!m_templateList) {
        // During construction: only the kind is recorded.
        state().currentImageList = kind;
        return;
    }
    if (kind >= 0 && kind <= 3) {
        // The list is filled before its kind is recorded, because the data source methods answer
        // from the recorded kind. The second switch needs the filled list too, as it looks up the
        // page's present element in it.
        switch (kind) {
        case 0:
            m_model->InitBackgroundList();
            m_model->loadImageForBackgroundList();
            break;
        case 1:
            m_model->InitButtonList();
            m_model->loadImageForButtonList();
            break;
        case 2:
            m_model->InitFrameList();
            m_model->loadImageForFrameList();
            break;
        case 3:
            m_model->InitTemplateList();
            m_model->loadImageForTemplateList();
            break;
        }
        state().currentImageList = kind;
        m_templateList->setDrawAreaRect(COVRectEx(0, 0, kCells[kind].w, kCells[kind].h));
        switch (kind) {
        case 0:
            m_templateList->setSelectedItem(_findResourceInList(m_model->menuBackgroundList(), m_model->pageBackground));
            break;
        case 1: {
            const int selected = m_canvas->selectedIndex();
            // Canvas indexes -1001, -1002 and -1003 stand for page buttons 0, 1 and 2: -1001 -
            // (-1003) = 2. With anything else selected, button 0 decides what is highlighted.
            const int k = selected <= -1001 && selected >= -1003 ? -1001 - selected : 0;
            m_templateList->setSelectedItem(_findResourceInList(
                m_model->menuButtonList(), itemAt<COVMenuButton>(m_model->pageButton, k)));
            break;
        }
        case 2: {
            const int selected = m_canvas->selectedIndex();
            // Frames 1 to 9 are taken as selected; every other value, 0 included, falls back to
            // frame 0.
            const int k = selected >= 1 && selected <= 9 ? selected : 0;
            m_templateList->setSelectedItem(
                _findResourceInList(m_model->menuFrameList(), itemAt<COVMenuFrame>(m_model->pageFrame, k)));
            break;
        }
        case 3:
            highlightPageTemplate();
            break;
        }
    } else {
        // A kind outside 0 to 3 is recorded as well, and the data source then reports no items.
        state().currentImageList = kind;
    }
    m_templateList->refresh();
    m_templateList->update();
}

void PallenorControl::selectedNewElementItem()
{
    const QString title = m_selectNewElement->currentText();
    if (title == "Backgrounds") {
        setSourceList(0);
    } else if (title == "Frames") {
        setSourceList(2);
    } else if (title == "Buttons") {
        setSourceList(1);
    } else {
        // The numbers are what getCategory() is compared with. They don't follow the order of the
        // words: Scenery is 2 and Cartoon is 4.
        static const std::pair<const char*, int> categories[] = {
            {"All", 0}, {"Classic", 1}, {"Cartoon", 4}, {"Abstract", 3}, {"Scenery", 2}, {"Customs", 5}};
        // A title that matches no word leaves the filter as it was.
        for (const auto& [word, value] : categories)
            if (title == QLatin1String(word))
                state().currentTemplateCategory = value;
        const int filter = state().currentTemplateCategory;
        int shown = -2;
        // The highlight follows the page being edited, whereas highlightPageTemplate uses the
        // first page. Unfiltered, the template index is the list position; filtered, the page must
        // belong to the category before its index-in-category counts.
        if (COVMenuTemplate* page = currentTemplate()) {
            const int t = _findResourceInList(m_model->menuTemplateList(), page);
            if (filter == 0) {
                shown = t >= 0 ? t : -2;
            } else if (page->getCategory() == filter) {
                if (COVTemplateNode* n = nodeAt(m_model->detailOfTemplateList(), t))
                    shown = n->getIndexInCategory();
            }
        }
        m_templateList->setSelectedItem(shown);
    }
    m_templateList->refresh();
    m_templateList->update();
}

void PallenorControl::comboBoxSelectionDidChange()
{
    const QString value = m_comboBox->currentText();
    if (value == "Template")
        setSourceList(3);
    else if (value == "Background")
        setSourceList(0);
    else if (value == "Frame")
        setSourceList(2);
    else if (value == "Button")
        setSourceList(1);
}

// The combo box is switched before setSourceList, which may return early, so its visibility is
// right even when the list already shows this kind.
void PallenorControl::templateSourceList()
{
    m_comboBox->show();
    setSourceList(3);
}

void PallenorControl::backgroundSourceList()
{
    m_comboBox->hide();
    setSourceList(0);
}

void PallenorControl::frameSourceList()
{
    m_comboBox->hide();
    setSourceList(2);
}

void PallenorControl::buttonSourceList()
{
    m_comboBox->hide();
    setSourceList(1);
}

// ---- Applying a clicked item ----

void PallenorControl::applyBackground(COVMenuBackground* b)
{
    // The page is used without a test: itemClickedWithMessage has already made sure there is a
    // current page.
    COVMenuTemplate* page = currentTemplate();
    // In 4:3 the narrow image is always prepared. In 16:9 it is only renewed when the page already
    // has one, so that a later change of aspect doesn't bring back the former background.
    if (m_model->getPixAspect() == OV_PIX_ASPECT_4X3) {
        m_model->load_4x3_BackgroundImage(b, page);
        page->setBackground(*b, OV_PIX_ASPECT_16X9);
    } else {
        page->setBackground(*b, OV_PIX_ASPECT_16X9);
        if (page->getBackground4x3())
            m_model->load_4x3_BackgroundImage(b, page);
    }
    m_model->pageBackground = page->getBackground(m_model->getBgRect(false));
    // 1000 lies outside the 0 to 9 of single frames, so a frame clicked next in the library is
    // applied to all frames of the page.
    m_canvas->setSelectedIndex(1000);
}

// Returns false, with nothing altered, when the library entry or the page's button is missing or
// the button is hidden; the caller then stops.
bool PallenorControl::applyButton(int selected)
{
    auto* library = itemAt<COVMenuButton>(m_model->menuButtonList(), selected);
    // Library buttons come in groups of three, and the place within the group tells which page
    // button is meant: entry 7 gives 7 % 3 = 1, which is canvas index -1002.
    const int k = selected % 3;
    auto* q = itemAt<COVMenuButton>(m_model->pageButton, k);
    if (!library || !q || !q->IsVisible())
        return false;
    if (m_canvas->selectedIndex() != -1001 - k)
        m_canvas->setSelectedIndex(-1001 - k);
    q->setThumbnail(library->getThumbnail());
    q->setImageID(library->getImageID());
    const COVRectEx own = q->getButtonRect(), l = library->getButtonRect();
    // The button stays where the user put it and takes only the library's width and height.
    q->setButtonRect(COVRectEx(own.x, own.y, l.w, l.h));
    // The size just copied replaced the one scaled earlier, so it has to be scaled to 4:3 after
    // each application.
    if (m_model->getPixAspect() == OV_PIX_ASPECT_4X3)
        q->SwitchDimentionTo4x3(static_cast<float>(m_model->bgImageSize_4x3().w / m_model->bgImageSize_16x9().w));
    return true;
}

void PallenorControl::applyFrame(COVMenuFrame* f)
{
    COVMenuTemplate* page = currentTemplate();
    const int selected = m_canvas->selectedIndex();
    // A selected frame (0 to 9) is changed alone; with any other selection every frame of the page
    // is.
    const bool one = selected >= 0 && selected <= 9;
    const COVRectEx area(0, 0, m_model->getEditBgWidth(), m_model->getEditBgHeight());
    // The declared number and the list's length can differ, and the smaller one keeps frameAt
    // inside the list.
    const int frames = std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
    for (int i = 0; i < frames; ++i) {
        if (one && i != selected)
            continue;
        COVMenuFrame* g = page->frameAt(i);
        g->setImageID(f->getImageID());
        g->setImage(f->getImage());
        g->setThumbnail(f->getThumbnail());
        g->setCategory(f->getCategory());
        COVRectEx r(g->getFrameRect().x, g->getFrameRect().y, f->getFrameRect().w, f->getFrameRect().h);
        // The rectangle is passed by address and stored afterwards, so this call has to stand
        // before setFrameRect for any correction to count.
        OVMenuWindowView::isOutsideOfthisRect(&r, &area, true);
        g->setFrameRect(r);
        g->setThumbnailRect(f->getThumbnialRect());
        if (m_model->getPixAspect() == OV_PIX_ASPECT_4X3)
            g->SwitchDimentionTo4x3(
                static_cast<float>(m_model->bgImageSize_4x3().w) / static_cast<float>(m_model->bgImageSize_16x9().w),
                static_cast<float>(m_model->bgImageSize_4x3().h) / static_cast<float>(m_model->bgImageSize_16x9().h));
        const COVFont font = g->getFont();
        // Measured last, because the caption's area depends on the final frame rectangle. Caption
        // and font remain the page's own.
        g->setFontRect(m_model->setRectFromFontSize(static_cast<int>(font.size), font.name, g->getFrameRect(),
                                                    g->getDescribe()));
        if (one)
            break;
    }
    if (!one)
        m_canvas->setSelectedIndex(1000);
    m_model->pageFrame = page->getFrame();
}

void PallenorControl::applyTemplate(int selected)
{
    const int t = _categoryIndexChangeToTemplateIndex(selected, state().currentTemplateCategory);
    COVMenuTemplate* tmpl = m_model->templateAt(t);
    if (!tmpl)
        return;
    // Replaces the list position stored by itemClickedWithMessage with the index in the whole
    // template list; under a filter the two differ.
    state().currentIndexOfListView = t;
    m_canvas->setSelectedIndex(1000);
    // addFrame later takes its pattern frame from the template at this index.
    m_model->currentTemplateIndex = t;

    // What the user added to the present pages, kept across the new layout.
    struct PageSaved {
        std::string text, music;
        bool defaultText;
    };
    struct CaptionSaved {
        std::string text;
        bool isDefault;
    };
    std::vector<PageSaved> pages;
    std::vector<CaptionSaved> captions;
    // Texts are copied into strings here, before InitCustomTemplateList lays out the new pages.
    // Captions of all pages go into one flat list, so they can be spread over pages with another
    // number of frames.
    for (int p = 0; p < m_model->getMenuCount(); ++p) {
        COVMenuTemplate* page = m_model->pageAt(p);
        pages.push_back({page->getDescribe(), page->getAudioName(), page->IsDefaultDescribe()});
        const int frames = std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
        for (int j = 0; j < frames; ++j)
            captions.push_back({page->frameAt(j)->getDescribe(), page->frameAt(j)->IsDefaultFrame()});
    }

    m_model->InitCustomTemplateList(tmpl);

    // Next is lit only if a page follows: on page 1 of 3 it is on, on page 1 of 1 off. The
    // isChecked tests leave a button alone that is already right.
    if (m_previous->isChecked())
        setActive(m_previous, false);
    if (m_model->currentPage < m_model->totalPage) {
        if (!m_next->isChecked())
            setActive(m_next, true);
    } else if (m_next->isChecked()) {
        setActive(m_next, false);
    }

    const bool wide = m_model->getPixAspect() == OV_PIX_ASPECT_16X9;
    for (int i = 0; i < m_model->getMenuCount(); ++i) {
        COVMenuTemplate* page = m_model->pageAt(i);
        if (wide) {
            page->switchTemplateScale(OV_PIX_ASPECT_16X9, m_model->bgImageSize_4x3(), m_model->bgImageSize_16x9());
        } else {
            page->switchTemplateScale(OV_PIX_ASPECT_4X3, m_model->bgImageSize_4x3(), m_model->bgImageSize_16x9());
            m_model->load_4x3_BackgroundImage(page->getBackground(m_model->getBgRect(false)), page);
        }
        const bool hadPage = i < static_cast<int>(pages.size());
        // Pages beyond the old count, and pages that had no music, are given none.
        page->setAudioName(hadPage && !pages[i].music.empty() ? pages[i].music.c_str() : nullptr);
        // Only text the user wrote is carried over; default text gives way to that of the new
        // template.
        if (hadPage && !pages[i].defaultText && !pages[i].text.empty()) {
            page->setDescribe(pages[i].text.c_str());
            const COVFont font = page->getFont();
            page->setFontRect(m_model->setRectFromFontSize(static_cast<int>(font.size), font.name,
                                                           COVRectEx(0, 441, 784, 441), page->getDescribe()));
            // Without this the text would pass for default and be dropped at the next change of
            // template.
            page->setIsDefaultDescribe(false);
        }
        const int perPage = page->getNuberOfFrame();
        for (int j = 0; j < page->getFrame()->GetCount(); ++j) {
            // Position in the flat caption list. With 4 frames per page, frame 1 of the second
            // page (i = 1) takes caption 4 * 1 + 1 = 5. This assumes that the pages before it hold
            // perPage frames each.
            const size_t k = static_cast<size_t>(perPage) * i + j;
            // Frames beyond the saved captions keep what the template gave them.
            if (k >= captions.size())
                continue;
            COVMenuFrame* frame = page->frameAt(j);
            if (!captions[k].isDefault) {
                frame->setDescribe(captions[k].text.c_str());
                frame->setIsDefaultFrame(false);
            }
            const COVFont font = frame->getFont();
            frame->setFontRect(m_model->setRectFromFontSize(static_cast<int>(font.size), font.name,
                                                            frame->getFrameRect(), frame->getDescribe()));
        }
    }
    updateAddBtnState();
    _updateMusic();
}

void PallenorControl::itemClickedWithMessage(ZKImageListViewMsg*)
{
    const int s = static_cast<int>(m_templateList->getSelectedIndex());
    state().currentIndexOfListView = s;
    COVMenuTemplate* page = currentTemplate();
    if (!page)
        return;
    page->setBeEdited(true);
    switch (state().currentImageList) {
    case 0:
        if (auto* b = itemAt<COVMenuBackground>(m_model->menuBackgroundList(), s))
            applyBackground(b);
        break;
    case 1:
        // A button the page does not show takes nothing, and nothing is marked changed.
        if (!applyButton(s))
            return;
        break;
    case 2:
        if (auto* f = itemAt<COVMenuFrame>(m_model->menuFrameList(), s))
            applyFrame(f);
        break;
    case 3:
        applyTemplate(s);
        break;
    default:
        break;
    }
    // Fetched again instead of using the earlier pointer, since applyTemplate may have put new
    // pages in place of the old ones.
    if (COVMenuTemplate* shown = currentTemplate())
        m_model->pageBackground = shown->getBackground(m_model->getBgRect(false));
    updateTips();
    state().menuDataIsChanged = true;
    m_tips->update();
    m_canvas->update();
}
