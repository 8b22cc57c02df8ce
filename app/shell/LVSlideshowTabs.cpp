/*
 * Keeps the tab strip and the project's slideshows in step. A change made on the strip comes back
 * through the delegate methods, which check it, change the project and tell the host. When the
 * tabs are rebuilt from the project, m_isReLoadProject makes those same methods leave the project
 * alone. A rebuild runs in one go or in short turns of a zero timer, and input cuts the turns
 * short by adding the rest at once. The strip counts tabs from 1 for names, selection and
 * deletion; the project and the tab pictures count from 0.
 */
#include "LVSlideshowTabs.h"

#include "CLVSlideshowManager.h"
#include "LVThumbnailService.h"
#include "LVTurnBudget.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// Tab identifiers are the decimal text of the tab number.
int slideshowIndexOf(const QString& id)
{
    // Tab "3" gives index 2. Text that is no number makes toInt() return 0, so the result is -1,
    // which the callers refuse in their range checks.
    return id.toInt() - 1;
}

// The tab's thumbnail view is 40 x 27.
constexpr int kTabThumbnailSize = 40;

LVThumbnailSubject thumbnailSubject(CLVSlideshow* slideshow, const CLVRcLibrary* library)
{
    const char* id = slideshow->getThumbnailID();
    // One reserved ID stands for a plain colour instead of a resource; without a colour slide the
    // subject stays empty.
    if (std::strcmp(id, LV_COLOR_RESOURCE_ID) == 0) {
        CLVColorSlide* colour = slideshow->getThumbnailColorSlide();
        return colour ? LVThumbnailSubject::color(colour->getColor()) : LVThumbnailSubject();
    }
    return LVThumbnailSubject::resource(library, id);
}

// The time reloadOverTurns() takes of one event-loop turn: a tab is about
// a millisecond on a quiet machine, so the turn stays far below a paint.
constexpr std::chrono::milliseconds kTurnBudget{4};

} // namespace

// The turns of reloadOverTurns(): a zero timer that adds the next tabs, and
// a watch on the application's input, which finishes them before any click
// or key can reach a strip that is not whole.
class LVTabTurns : public QObject {
public:
    explicit LVTabTurns(LVSlideshowTabs& tabs) : m_tabs(tabs)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // On the last turn addNextTabs() has already stopped this object and queued its
            // deletion; its false keeps the timer from being started again.
            if (m_tabs.addNextTabs())
                m_timer.start();
        });
        // A filter on the application sees an event before the widget it is meant for, whichever
        // widget that is.
        if (qApp)
            qApp->installEventFilter(this);
        m_timer.start();
    }
    ~LVTabTurns() override { stop(); }
    void stop()
    {
        // Runs twice when stopTurns() is followed by the destructor; stopping the timer and
        // removing the filter again does no harm.
        m_timer.stop();
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::Drop:
            m_tabs.finishReload();
            break;
        default:
            break;
        }
        // The event goes on to its receiver, after the remaining tabs were added.
        return false;
    }

private:
    LVSlideshowTabs& m_tabs;
    QTimer m_timer;
};

LVSlideshowTabs::LVSlideshowTabs(ILVSlideshowTabsHost& host) : m_host(host)
{
    m_strip = new OVTabLabelControl;
    m_strip->setDelegate(this);
    m_view = m_strip->tabLabelView();
}

LVSlideshowTabs::~LVSlideshowTabs()
{
    // The turns go first, because their timer and filter reach m_strip through this object.
    m_turns.reset();
    delete m_strip;
}

void LVSlideshowTabs::warn(const char* key)
{
    OVBeginAlertSheet(m_host.m_wndMainWindow(), text("LV_C_WARNING"), text(key), {text("LV_C_OK")});
}

QString LVSlideshowTabs::createSlideshowName(const CLVSlideshowManager& shows)
{
    // With MySlideshow1 and MySlideshow3 in the project the result is MySlideshow2. The loop ends
    // because k slideshows can take at most k numbers.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("MySlideshow%1").arg(n);
        const QByteArray utf8 = name.toUtf8();
        bool taken = false;
        for (int i = 0; i < shows.getCount() && !taken; ++i)
            taken = std::strcmp(shows.getSlideshowByIndex(i)->getName(), utf8.constData()) == 0;
        if (!taken)
            return name;
    }
}

void LVSlideshowTabs::reload()
{
    // A rebuild still running in turns would otherwise go on adding its tabs to the new ones.
    stopTurns();
    CLVSlideshowManager& shows = project();
    m_isReLoadProject = true;
    const int n = m_strip->getTabItemCount();
    // The count is read before the loop, and each pass deletes whichever tab is then the first.
    for (int k = 0; k < n; ++k)
        m_strip->deleteChildTablabelItemByIndex(1);
    for (int i = 0; i < shows.getCount(); ++i) {
        m_strip->addChildTablabelItem();
        m_strip->setTabItemNameByIndex(QString::fromUtf8(shows.getSlideshowByIndex(i)->getName()), i + 1);
    }
    // Cleared before the selection: under the flag the selecting callback agrees but loads
    // nothing.
    m_isReLoadProject = false;
    if (shows.getCount() > 0)
        m_strip->setSelect(1);
}

void LVSlideshowTabs::reloadOverTurns()
{
    stopTurns();
    m_isReLoadProject = true;
    const int n = m_strip->getTabItemCount();
    for (int k = 0; k < n; ++k)
        m_strip->deleteChildTablabelItemByIndex(1);
    m_isReLoadProject = false;
    m_nextTab = 0;
    m_firstSelected = false;
    // Creating the turns only starts their timer, so the first tab comes after this method has
    // returned. An empty project gets no turns, and isReloading() is false at once.
    if (project().getCount() > 0)
        m_turns = std::make_unique<LVTabTurns>(*this);
}

void LVSlideshowTabs::finishReload()
{
    if (!m_turns)
        return;
    // Each pass is one budgeted turn; the last one drops m_turns through stopTurns() and returns
    // false.
    while (addNextTabs()) {
    }
}

void LVSlideshowTabs::stopTurns()
{
    // It may be the filter now running: it goes once the event is done.
    if (m_turns) {
        m_turns->stop();
        // release() empties m_turns now, so isReloading() turns false and a second call does
        // nothing, while the object itself lives until the event loop deletes it.
        m_turns.release()->deleteLater();
    }
    m_nextTab = 0;
}

bool LVSlideshowTabs::addNextTabs()
{
    if (!m_turns)
        return false;
    CLVSlideshowManager& shows = project();
    static const LVTurnBudget budget(kTurnBudget);
    // The units: the first tab, the first show's selection, then each further tab.
    bool addedAfterSelection = false;
    m_isReLoadProject = true;
    const bool more = budget.runTurn([&] {
        // With three slideshows the units are tab 1, its selection, tab 2, tab 3. The flag is
        // lifted for the selection alone, so that this one reaches the project and the host.
        if (m_nextTab == 1 && !m_firstSelected) {
            m_firstSelected = true;
            m_isReLoadProject = false;
            m_strip->setSelect(1);
            m_isReLoadProject = true;
        } else if (m_nextTab < shows.getCount()) {
            m_strip->addChildTablabelItem();
            m_strip->setTabItemNameByIndex(QString::fromUtf8(shows.getSlideshowByIndex(m_nextTab)->getName()),
                                           m_nextTab + 1);
            ++m_nextTab;
            addedAfterSelection = m_firstSelected;
        }
        // With a single slideshow m_nextTab reaches the count after the first unit, but work is
        // left until that tab is selected.
        return m_nextTab < shows.getCount() || !m_firstSelected;
    });
    // Each added tab took the highlight: it goes back to the chosen show,
    // which is loaded once, by the first show's selection.
    const int chosen = shows.getSelect();
    // The flag is still set, so this moves the highlight without loading the show again. Chosen
    // index 2 means tab 3.
    if (addedAfterSelection && chosen >= 0)
        m_strip->setSelect(chosen + 1);
    m_isReLoadProject = false;
    if (more)
        return true;
    stopTurns();
    return false;
}

void LVSlideshowTabs::OVTablabelControlAdd(OVTabLabelControl* strip)
{
    // Outside a rebuild a new tab has no slideshow behind it yet, so one is made and appended to
    // match the tab at the end.
    if (!m_isReLoadProject) {
        auto* slideshow = new CLVSlideshow;
        const QString name = createSlideshowName(project());
        slideshow->setName(name.toUtf8().constData());
        project().addSlideshow(slideshow);
        m_host.slideshowAdded();
        strip->setTabItemNameByIndex(name, strip->getTabItemCount());
        project().setNeedSave(true);
    }
    // Done in a rebuild too. The new tab is the last one: with four tabs its slideshow index is 3.
    setThumbnail(strip->getTabItemCount() - 1);
}

std::optional<bool> LVSlideshowTabs::OVTablabelControlSelecting(OVTabLabelControl*, const QString& id)
{
    const int i = slideshowIndexOf(id);
    if (i < 0 || i >= project().getCount())
        return false;
    // A rebuild selects each tab as it adds it; the show is loaded once, by
    // the selection that ends the rebuild.
    if (m_isReLoadProject)
        return true;
    // The project's selection is set before the host is told, so a host that asks the project
    // finds the new index.
    project().setSelect(i);
    m_host.slideshowSelected(i);
    return true;
}

std::optional<bool> LVSlideshowTabs::OVTablabelControlEditing(OVTabLabelControl*, const QString&)
{
    return true;
}

std::optional<bool> LVSlideshowTabs::OVTablabelControlEdited(OVTabLabelControl*, const QString& id,
                                                             const QString& name)
{
    CLVSlideshowManager& shows = project();
    const int i = slideshowIndexOf(id);
    if (i < 0 || i >= shows.getCount() || name.isNull())
        return false;
    // The limit counts UTF-8 bytes, not letters: 128 letters "é" make 256 bytes and are refused.
    const QByteArray utf8 = name.toUtf8();
    // The project keeps at most 254 bytes: a longer name would be cut
    // silently (and could then equal another one).
    if (name.size() >= 255 || utf8.size() > 254) {
        warn("LV_M_TP_SLIDESHOWNAME_BEYOND");
        return false;
    }
    if (name.isEmpty())
        return false;
    // The slideshow's own name is compared as well: an unchanged name is refused without a
    // warning, and the project is not marked for saving.
    for (int j = 0; j < shows.getCount(); ++j) {
        if (std::strcmp(shows.getSlideshowByIndex(j)->getName(), utf8.constData()) == 0) {
            if (j != i)
                warn("LV_M_TP_SLIDESHOWNAME_EXIST");
            return false;
        }
    }
    shows.getSlideshowByIndex(i)->setName(utf8.constData());
    m_host.slideshowRenamed(i, utf8.constData());
    shows.setNeedSave(true);
    return true;
}

std::optional<bool> LVSlideshowTabs::OVTablabelControlDeleting(OVTabLabelControl*, qint64 index)
{
    // The last slideshow cannot be deleted by hand, but a rebuild must be able to empty the strip.
    if (project().getCount() == 1 && !m_isReLoadProject) {
        warn("LV_M_TP_PROJECT_HASONESLISHOW");
        return false;
    }
    if (m_isReLoadProject)
        return true;
    const int i = int(index - 1);
    CLVSlideshow* slideshow = project().getSlideshowByIndex(i);
    if (!m_isRemoveSlideshow && slideshow &&
        (slideshow->getSlideCountByTrackType(LV_TRACK_VIDEO) > 0 ||
         slideshow->getSlideCountByTrackType(LV_TRACK_AUDIO) > 0)) {
        // The deletion is refused for now. OK arrives as button 0 and becomes code 1, upon which
        // closeMessageSheet() deletes the tab again with m_isRemoveSlideshow set, and that skips
        // this question.
        OVBeginAlertSheet(m_host.m_wndMainWindow(), text("LV_C_WARNING"), text("LV_M_TP_SLIDESHOW_NOTEMPTY"),
                          {text("LV_C_OK"), text("LV_C_CANCEL")},
                          [this, i](int button) { closeMessageSheet(button == 0 ? 1 : 0, i); });
        return false;
    }
    return true;
}

void LVSlideshowTabs::closeMessageSheet(int code, int index)
{
    // The answer comes later than the question, so the index is checked against the project as it
    // is now.
    if (code != 1 || index < 0 || index >= project().getCount())
        return;
    m_isRemoveSlideshow = true;
    m_strip->deleteChildTablabelItemByIndex(index + 1);
}

void LVSlideshowTabs::OVTablabelControlDelete(OVTabLabelControl*, qint64 index)
{
    if (!m_isReLoadProject) {
        const int i = int(index - 1);
        m_host.slideshowRemoving(i);
        project().removeSlideshowByIndex(i);
        m_host.slideshowRemoved();
        project().setNeedSave(true);
    }
    // Consent holds for one deletion; the next filled slideshow is asked about again.
    m_isRemoveSlideshow = false;
}

void LVSlideshowTabs::OVTablabelControlDoubleClickThumbImage()
{
    m_host.chooseSlideshowThumbnail();
}

void LVSlideshowTabs::setThumbnail(int index)
{
    CLVSlideshow* slideshow = project().getSlideshowByIndex(index);
    if (!slideshow)
        return;
    const QImage picture = tabThumbnail(slideshow);
    // A null picture leaves the tab as it is; the callback in tabThumbnail() sets one that comes
    // later.
    if (!picture.isNull())
        m_strip->setTabThumbImage(picture, index);
}

QImage LVSlideshowTabs::tabThumbnail(CLVSlideshow* slideshow)
{
    const LVThumbnailSubject subject = thumbnailSubject(slideshow, m_host.getRcLibrary());
    // The callback keeps the key by value and not the slideshow pointer, since the slideshow may
    // be removed before the picture comes.
    const std::string key = subject.key();
    // The picture may come after tabs moved or went: it goes to every tab
    // that still shows that subject.
    return LVThumbnailService::shared().request(
        subject, kTabThumbnailSize, m_strip, [this, key](const QImage& picture) {
            CLVSlideshowManager& shows = project();
            for (int i = 0; i < shows.getCount(); ++i) {
                CLVSlideshow* s = shows.getSlideshowByIndex(i);
                if (thumbnailSubject(s, m_host.getRcLibrary()).key() == key)
                    m_strip->setTabThumbImage(picture, i);
            }
        });
}
