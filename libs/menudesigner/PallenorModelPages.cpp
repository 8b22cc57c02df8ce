// The user's menu pages, their captions and the pages as media sources.
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include "OVUI/OVUIFont.h"

#include <algorithm>

using namespace PallenorModelLists;

void PallenorModel::setCustomTemplateList(std::unique_ptr<COVList> pages)
{
    m_customTemplateList = std::move(pages);
    totalPage = getMenuCount();
    currentPage = 1;
    // The page pointers still refer to the list that was just replaced, so they have to be set
    // again before anyone uses them.
    showPage(0);
}

// The public page pointers are borrowed from the page and own nothing. They must be refreshed
// whenever the list or the shown page changes. Without a page they become null, but numberOfFrame
// keeps its last value.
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

// An index without a template falls back to the first one. The result is a copy owned by the
// caller, so editing it leaves the library untouched; it is null only when the library has no
// first template.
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
    // The old pages go before tmpl is copied, so tmpl must not be one of them.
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
    // At least 1, because the loop below takes the title number modulo this value.
    const int perPage = std::max(1, tmpl->getNuberOfFrame());
    if (n == 0) {
        m_customTemplateList->AddObject(asObject(new COVMenuTemplate(*tmpl)));
    } else {
        for (int t = 0; t < n; ++t) {
            // A page is added whenever the previous one is full. With 14 titles and 6 per page
            // that happens at titles 0, 6 and 12, and title 13 lands in frame 1 of the third page.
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
        // Frames of the last page that got no title still have the template's -1 and are hidden.
        // With no titles at all this applies to the single page.
        if (f->getChapterThnumbnailIndex() == -1) {
            f->setSerialNumber(-1);
            f->setVisiable(false);
        }
    }
    // Must come before totalPage is worked out, since it sets numberOfFrame. The sum below rounds
    // up: 14 titles at 6 per page give 19 / 6 = 3 pages.
    showPage(0);
    currentPage = 1;
    totalPage = n == 0 ? 1 : (n + numberOfFrame - 1) / std::max(1, numberOfFrame);
    SetTemplateIsVisible(m_customTemplateList.get());
    SetVideoFrameDescribe(m_customTemplateList.get());
}

// Relies on the button order in the template: 0 leads back, 1 is shown on every page and 2 leads
// on. The first page hides button 0, the last hides button 2, and a lone page hides both.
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
    // Runs on across the pages, so titles fill the frames in page order. With no titles the loop
    // does not start and m_videoInfo is not touched.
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

// Measures the captions as they stand, without asking for the title names again, so edited
// captions are kept.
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
    // x is counted from the frame's left edge, as frame.x is not added. Text 120 wide over a frame
    // 200 wide gives 40; text 260 wide gives -30 and sticks out equally on both sides.
    return COVRectEx((frame.w - measured.width()) / 2, measured.height(), measured.width(), measured.height());
}

// The mark makes menuPage draw each page again even though it already has a picture.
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
    // Drawing at full size happens only for a page without a picture or one marked as edited;
    // otherwise the stored picture is used again.
    if (page->getImage().isNull() || page->getBeEdited())
        combinRealImageForTemplate(page);
    return page;
}

IOVDecoderInterface* PallenorModel::noneMenu()
{
    // Made on first use and kept by the model, so callers must not free it. The picture has the
    // 16:9 size whatever the current aspect, and filling with 0 makes it fully transparent.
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
    // Checked before the counter moves, so a refused step leaves it in place. From 0 with three
    // pages the calls give pages 1 and 2, then null with the counter still at 2.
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

// Adds the navigation buttons to the titles of the page. For 14 titles at 6 per page the results
// are 6 + 2 = 8, 6 + 3 = 9 and 14 - 12 + 2 = 4. A single page with 5 titles gives 5 + 1 = 6.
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
        // The last page gets the titles that the frames of the earlier pages leave over.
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
    // Without pages only the aspect and edit area change, and no redraw signal is sent.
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
    // currentPage counts from 1. The pointer is fetched again because the page may now use its
    // other background.
    if (COVMenuTemplate* shown = pageAt(currentPage - 1))
        pageBackground = shown->getBackground(rect4x3);
    // Sent last, so that the canvas draws pages that are already switched.
    emit menuWindowViewShouldUpdate();
}
