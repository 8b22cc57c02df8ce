// Titles across pages: adding, removing, moving and renaming a title.
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace PallenorModelLists;

namespace {

// Caption, font and title of a frame while titles move between frames.
struct Entry {
    // Owned copies, since the frames they come from are overwritten while the entries are still
    // needed.
    std::string caption;
    COVFont font;
    int chapter = -1;
};

// chapterShift renumbers the title while it is collected. deleteObject passes -1 to close the gap,
// whereas addObject passes 0 and adds 1 when it writes the entry back.
Entry entryOf(const COVMenuFrame* f, int chapterShift)
{
    return Entry{f->getDescribe(), f->getFont(), f->getChapterThnumbnailIndex() + chapterShift};
}

} // namespace

namespace {

// Zero-based page and frame indices; a page of -1 means that no position was found.
struct FramePos {
    int page;
    int frame;
};

} // namespace

// Makes one more frame visible at the end, then moves every title from the insertion point one
// frame on and writes title t into the gap. The count n is read as already including the new
// title: n == 1 is treated as the first one.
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
    // The first hidden frame on the last page is reused, for example one emptied by deleteObject.
    // A new page is made only when every frame there is visible.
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
        // Only frame 0 of the new page stays visible, as exactly one more title needs room. The
        // others wait hidden, with -1 keeping them out of the z-order.
        for (int i = 1; i < page->getFrame()->GetCount(); ++i) {
            page->frameAt(i)->setVisiable(false);
            page->frameAt(i)->setSerialNumber(-1);
        }
        m_customTemplateList->AddObject(asObject(page));
        ++totalPage;
        SetTemplateIsVisible(m_customTemplateList.get());
        // From here last must be the page with the newly shown frame, because the search for the
        // insertion point falls back on it.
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
        // The new title takes the place of the frame that now carries index t. When no frame does,
        // the title is appended at the last visible frame of the last page: with titles 0 to 3 and
        // t 4, that is the frame just made visible.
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
        // The smaller of the two counts keeps the index within both the page's title frames and
        // its actual frame list.
        const int end = std::min(page->getNuberOfFrame(), page->getFrame()->GetCount());
        for (int i = p == at.page ? at.frame : 0; i < end; ++i)
            if (page->frameAt(i)->IsVisiable())
                walk.push_back(page->frameAt(i));
    }
    COVMenuFrame* insertion = pageAt(at.page)->frameAt(at.frame);
    // The loop leaves the insertion frame out if it is hidden or lies past the end. The shift
    // below relies on walk[0] being that frame, so it is put in front.
    if (walk.empty() || walk.front() != insertion)
        walk.insert(walk.begin(), insertion);
    // Everything is read before anything is written. With B and C as titles 1 and 2 and a free
    // frame behind them, inserting at 1 leaves the new title, B as 2 and C as 3; the free frame's
    // own entry is dropped.
    std::vector<Entry> collected;
    for (COVMenuFrame* f : walk)
        if (static_cast<int>(collected.size()) < kMaxTitles)
            collected.push_back(entryOf(f, 0));

    const char* name = m_videoInfo ? m_videoInfo->GetVideoName(t) : nullptr;
    insertion->setDescribe(name ? name : "");
    // The index is narrowed to signed char, so title numbers have to stay at 127 or below.
    insertion->setChapterThumbnailIndex(static_cast<signed char>(t));
    const COVFont font = insertion->getFont();
    // The insertion frame keeps its own font, but the caption rectangle depends on the text and is
    // worked out again.
    insertion->setFontRect(setRectFromFontSize(static_cast<int>(font.size), font.name, insertion->getFrameRect(),
                                               insertion->getDescribe()));
    // Both bounds are needed: collected stops at kMaxTitles and can be shorter than walk.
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

// Finds the visible frame of title t, moves each later title one frame forward across the pages
// and empties the last frame. Returns false, with nothing changed, when no visible frame carries
// t.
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
    // The last visible frame is the one that will be emptied, so frames stacked above it move down
    // to close the gap. With numbers 2, 0, 1 on three visible frames lastZ is 1, and only the
    // frame numbered 2 is reduced.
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
    // Starts at 1 to leave out the deleted title. Deleting B from A, B, C, D collects C as title 1
    // and D as title 2, which go into the frames of B and C.
    for (size_t k = 1; k < walk.size() && static_cast<int>(collected.size()) < kMaxTitles; ++k)
        collected.push_back(entryOf(walk[k], -1));
    for (size_t k = 0; k < walk.size(); ++k) {
        COVMenuFrame* f = walk[k];
        if (k < collected.size()) {
            f->setDescribe(collected[k].caption.c_str());
            f->setFont(collected[k].font);
            f->setChapterThumbnailIndex(static_cast<signed char>(collected[k].chapter));
        } else {
            // The one frame left without an entry goes back to its empty state. Being hidden lets
            // addObject reuse it, and the serial number -1 keeps it out of the page picture.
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
        // The only page is replaced by a fresh one from the current template instead of just being
        // removed. If no page can be made, the list stays empty and totalPage becomes 0.
        if (getMenuCount() == 1) {
            m_customTemplateList->Clear();
            if (COVMenuTemplate* page = newPageFromTemplate(currentTemplateIndex)) {
                if (m_aspect == OV_PIX_ASPECT_4X3) {
                    page->setupBackground4x3(getBgRect(false));
                    page->switchTemplateScale(OV_PIX_ASPECT_4X3, m_size4x3, m_size16x9);
                    load_4x3_BackgroundImage(page->getBackground4x3(), page);
                }
                // Frames of the fresh page that carry no title are hidden, as on a page made by
                // addObject.
                for (int i = 0; i < page->getFrame()->GetCount(); ++i)
                    if (page->frameAt(i)->getChapterThnumbnailIndex() == -1) {
                        page->frameAt(i)->setVisiable(false);
                        page->frameAt(i)->setSerialNumber(-1);
                    }
                m_customTemplateList->AddObject(asObject(page));
            }
            totalPage = getMenuCount();
        } else {
            // last refers to the page removed here and must not be used after this point.
            m_customTemplateList->DeleteObject(getMenuCount() - 1);
            --totalPage;
        }
        SetTemplateIsVisible(m_customTemplateList.get());
        // The shown page may have been the one that went: show one that exists.
        currentPage = std::clamp(currentPage, 1, std::max(1, getMenuCount()));
        // currentPage counts from 1, while showPage takes an index from 0.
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
    // Each deletion moves the later titles down by one, so the next one to go is again at first:
    // for 2 to 4, title 2 is deleted three times.
    for (int i = first; i <= last; ++i)
        deleteObject(first);
    return true;
}

// Moves only captions and fonts between frames; the title indices stay where they are. Moving 3 to
// 1 turns A, B, C, D into A, D, B, C, and moving 1 to 3 gives A, C, D, B. If either title has no
// frame nothing changes, yet the result is true.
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
            // The frame's own text is saved before it is overwritten, then carried to the next
            // visible frame.
            const COVFont keptFont = f->getFont();
            const std::string keptCaption = f->getDescribe();
            f->setFont(font);
            f->setDescribe(caption.c_str());
            font = keptFont;
            caption = keptCaption;
        }
    } else {
        // previous trails one visible frame behind, so hidden frames in between are passed over
        // without breaking the chain.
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

// Exchanges caption, caption rectangle and font of two titles, leaving the frames and their title
// indices in place. Equal or out-of-range numbers return false.
bool PallenorModel::switchObject(int a, int b)
{
    const int n = titleCount();
    if (a == b || a >= n || b >= n || a < 0 || b < 0)
        return false;
    // Finds the frame by position and not by its stored index: with 6 frames on each page, title 8
    // is frame 2 of page 1.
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

// Changes the first frame carrying title t and refits its caption rectangle to the new text. A
// null text clears the caption, and an unknown t changes nothing.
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
