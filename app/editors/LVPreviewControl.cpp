/*
 * Builds the preview pane and drives one player through load, seek, play, pause and stop, keeping
 * buttons, slider and time text in step. Positions come back on the player's worker, are stamped
 * with the current load count and posted to the main thread, where performAfterSlide shows them
 * and calls the listener's action. setDecode and clearDecode raise that count, so reports stamped
 * earlier are dropped. initPlayerWindow comes before the first load, or the source never reaches a
 * player. Times are ticks, 10,000,000 to the second, except m_processTime.
 */
#include "LVPreviewControl.h"

#include "LVFocusRing.h"
#include "LVEditGuard.h"
#include "LVPreview.h"

#include "CLVSlideshow.h"

#include <OVUI/OVMainThread.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The pane: once its window deletes it, the player (whose picture is a child
// of the pane) goes first, while the children still exist.
class LVPreviewPane : public QWidget {
public:
    // Captures the control, so the control's destructor clears it when the control goes before the
    // pane.
    std::function<void()> beforeDestroy;
    ~LVPreviewPane() override
    {
        if (beforeDestroy)
            beforeDestroy();
    }
};

} // namespace

LVPreviewControl::LVPreviewControl(QObject* parent)
    : QObject(parent)
{
    m_creator = [](const OVPlayerParam& param) {
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param);
    };
    // awakeFromNib wires up the widgets that buildPane makes, so this order is fixed.
    buildPane();
    awakeFromNib();
}

LVPreviewControl::~LVPreviewControl()
{
    // The player goes while its picture region still exists. The pane pointer is null if a window
    // has already deleted the pane; a pane that has a parent is left to it, and one without is
    // deleted here.
    deletePlayer();
    if (m_pane) {
        static_cast<LVPreviewPane*>(m_pane.data())->beforeDestroy = nullptr;
        if (!m_pane->parent())
            delete m_pane;
    }
}

void LVPreviewControl::buildPane()
{
    auto* pane = new LVPreviewPane;
    pane->beforeDestroy = [this] { deletePlayer(); };
    m_pane = pane;
    m_pane->setObjectName("LVPreviewView");
    m_pane->setAutoFillBackground(true);
    QPalette pal = m_pane->palette();
    pal.setColor(QPalette::Window, QColor(42, 42, 42));
    pal.setColor(QPalette::WindowText, QColor(200, 200, 200));
    m_pane->setPalette(pal);
    m_pane->setMinimumSize(240, 200);

    m_viewShow = new LVPreview(m_pane);
    m_viewShow->setObjectName(QStringLiteral("LVPreviewPicture"));
    m_viewShow->setAccessibleName(tr("Preview"));
    m_viewShow->setMinimumSize(160, 120);

    auto makeButton = [this](QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new QToolButton(m_pane);
        b->setIcon(m_pane->style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(28, 24);
        // The style's raised-on-focus look is too faint on the dark pane: the shared ring goes round it.
        LVShowFocusRing(b, b);
        return b;
    };
    m_palyBtn = makeButton(QStyle::SP_MediaPlay, tr("Play"));
    m_pauseBtn = makeButton(QStyle::SP_MediaPause, tr("Pause"));
    m_stopBtn = makeButton(QStyle::SP_MediaStop, tr("Stop"));
    m_palyBtn->setObjectName(QStringLiteral("LVPreviewPlayButton"));
    m_pauseBtn->setObjectName(QStringLiteral("LVPreviewPauseButton"));
    m_stopBtn->setObjectName(QStringLiteral("LVPreviewStopButton"));
    connect(m_palyBtn, &QAbstractButton::clicked, this, [this] { clickPlay(); });
    connect(m_pauseBtn, &QAbstractButton::clicked, this, [this] { clickPause(); });
    connect(m_stopBtn, &QAbstractButton::clicked, this, [this] { clickStop(); });

    m_playerSlide = new OVSliderEdt(m_pane);
    m_playerSlide->setObjectName(QStringLiteral("LVPreviewSlider"));
    m_playerSlide->setAccessibleName(tr("Position"));
    m_playerSlide->setFixedHeight(20);
    m_playerSlide->setMinimumWidth(60);
    m_textShow = new QLabel(m_pane);
    m_textShow->setObjectName(QStringLiteral("LVPreviewTimeText"));
    m_textShow->setAccessibleName(tr("Time"));
    m_textShow->setText(timeConverterString(0) + QStringLiteral(" / ") + timeConverterString(0));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 6, 4);
    bar->setSpacing(2);
    bar->addWidget(m_palyBtn);
    bar->addWidget(m_pauseBtn);
    bar->addWidget(m_stopBtn);
    bar->addSpacing(4);
    bar->addWidget(m_playerSlide, 1);
    bar->addSpacing(6);
    bar->addWidget(m_textShow);

    auto* column = new QVBoxLayout(m_pane);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(2);
    column->addWidget(m_viewShow, 1);
    column->addLayout(bar);
}

void LVPreviewControl::deletePlayer()
{
    // Unloads and joins the worker: no report arrives after this.
    delete m_pPlayerControl;
    // Null from here on, so a second call, as when the pane dies before the control, deletes
    // nothing and the other methods see that there is no player.
    m_pPlayerControl = nullptr;
}

void LVPreviewControl::awakeFromNib()
{
    m_target = nullptr;
    m_action = nullptr;
    m_viewShow->setAction([this](QObject*) { resetPlayerFrameView(); });
    m_playerSlide->setAction(OVMakeAction(this, &LVPreviewControl::changeSlider));
    m_playerSlide->setDelegate(this);
    m_isDown = false;
    // Nothing is loaded yet, so no button can be pressed until setDecode enables Play.
    setButtons(false, false, false);
    m_palyBtn->setEnabled(false);
    m_decode = nullptr;
}

COVRect LVPreviewControl::creationRect(int width, int height)
{
    // The inset of 2.5 is cut to 2, and the width loses 5 and regains 2: a region of 160 x 120
    // gives x 2, y 2, width 157, height 115.
    COVRect r(static_cast<int>(0 + 2.5), static_cast<int>(0 + 2.5), static_cast<int>(width - 5.0),
              static_cast<int>(height - 5.0));
    r.w += 2;
    return r;
}

COVRect LVPreviewControl::placementRect(int width, int height)
{
    // Leaves 1 free on the left and 15 on the right: a region of 160 x 120 gives x 1, y 0, width
    // 144, height 120.
    return COVRect(1, 0, width - 1 - 15, height);
}

void LVPreviewControl::initPlayerWindow(QWidget*)
{
    if (m_pPlayerControl)
        return;
    OVPlayerParam param{};
    param.window = m_viewShow;
    param.rect = creationRect(m_viewShow->width(), m_viewShow->height());
    param.progress = &LVPreviewControl::fnPlayerProgress;
    param.user = this;
    m_pPlayerControl = m_creator ? m_creator(param) : nullptr;
    // Comes after creation because it looks for the player's view among the region's children.
    watchPlayerView();
}

void LVPreviewControl::resetPlayerFrameView()
{
    if (m_pPlayerControl)
        m_pPlayerControl->ResizeView(placementRect(m_viewShow->width(), m_viewShow->height()));
}

void LVPreviewControl::setZoomWindowToHidePalyer(bool hide)
{
    if (m_pPlayerControl)
        m_pPlayerControl->setHiddenView(hide);
}

int LVPreviewControl::playerState() const
{
    // With no player the state is empty, so pause and stop return before they would use the null
    // pointer.
    return m_pPlayerControl ? m_pPlayerControl->GetPlayerState() : OV_PLAYER_STATE_EMPTY;
}

void LVPreviewControl::setButton(QAbstractButton* button, bool on)
{
    // Enabled and checked are set together. Paused, for example, is setButtons(true, false, true):
    // Play and Stop are enabled and checked, Pause is neither.
    button->setEnabled(on);
    button->setChecked(on);
}

void LVPreviewControl::setButtons(bool play, bool pause, bool stop)
{
    setButton(m_palyBtn, play);
    setButton(m_pauseBtn, pause);
    setButton(m_stopBtn, stop);
}

void LVPreviewControl::setDecode(IOVDecoderInterface* source)
{
    LVEditGuard::checkNotHeld("setDecode");
    // Unloading comes before the count rises. Raised first, a late report of the old source could
    // read the new count and pass for one of the new source.
    if (m_pPlayerControl)
        m_pPlayerControl->UnLoad();
    ++m_loadCount; // reports of the unloaded source are stale from here on
    // Done before the player gets the source, so a slideshow already has its frame size when the
    // seek to 0 runs.
    sizeSlideshowToView(source);
    if (m_pPlayerControl) {
        m_pPlayerControl->SetPlaySource(source, nullptr);
        m_pPlayerControl->Seek(0);
    }
    // A maximum of 1 keeps the slider's range from being empty when there is no source or its
    // length is 0.
    int64_t max = 1;
    if (source) {
        const int64_t length = source->GetFileLength();
        max = length == 0 ? 1 : length;
    }
    m_decode = source;
    m_playerSlide->setMaxValue(max);
    m_playerSlide->setMinValue(0);
    setSlider(0);
    // A load drops the listener, so whoever wants position reports sets target and action again
    // afterwards.
    m_target = nullptr;
    m_action = nullptr;
    m_processTime = 0;
    setButtons(true, false, false);
}

void LVPreviewControl::clearDecode()
{
    LVEditGuard::checkNotHeld("clearDecode");
    if (m_pPlayerControl)
        m_pPlayerControl->UnLoad();
    // Same order as in setDecode: unload first, then make the old reports stale. Here no source
    // follows, so Play is disabled too.
    ++m_loadCount;
    m_playerSlide->setMaxValue(1);
    setSlider(0);
    m_target = nullptr;
    m_action = nullptr;
    m_processTime = 0;
    setButtons(false, false, false);
    m_decode = nullptr;
}

void LVPreviewControl::seekTime(qint64 ticks)
{
    LVEditGuard::checkNotHeld("seekTime");
    if (!m_pPlayerControl || !m_pPlayerControl->Seek(ticks))
        return;
    // While playing, the player's own reports move the slider. Otherwise the position is shown and
    // reported here, and Stop keeps the state it had. A seek that fails has returned above and
    // changes nothing.
    if (playerState() != OV_PLAYER_STATE_PLAYING) {
        setButton(m_palyBtn, true);
        setButton(m_pauseBtn, false);
        m_pPlayerControl->Pause();
        performAfterSlide(ticks);
    }
}

void LVPreviewControl::pause()
{
    LVEditGuard::checkNotHeld("pause");
    if (playerState() != OV_PLAYER_STATE_PLAYING)
        return;
    m_pPlayerControl->Pause();
    setButtons(true, false, true);
}

void LVPreviewControl::stop()
{
    LVEditGuard::checkNotHeld("stop");
    // Both playing and paused can be stopped, whereas pause accepts playing alone.
    const int state = playerState();
    if (state != OV_PLAYER_STATE_PLAYING && state != OV_PLAYER_STATE_PAUSED)
        return;
    m_pPlayerControl->Stop();
    setButtons(true, false, false);
}

void LVPreviewControl::clickPlay()
{
    LVEditGuard::checkNotHeld("play");
    if (m_pPlayerControl)
        m_pPlayerControl->Play();
    setButtons(false, true, true);
}

void LVPreviewControl::play()
{
    LVEditGuard::checkNotHeld("play");
    if (m_pPlayerControl)
        m_pPlayerControl->Play();
}

qint64 LVPreviewControl::getProcess() const
{
    // Milliseconds back to ticks: 1,500 gives 15,000,000. The fraction cut in performAfterSlide is
    // lost, so a position of 15,004,999 also comes back as 15,000,000.
    return static_cast<qint64>(static_cast<double>(m_processTime) * 10000000.0 / 1000.0);
}

void LVPreviewControl::setSlider(int64_t ticks, uint64_t stamp)
{
    // May run on the player's worker, so outside the posted call it reads atomics only. Skipping
    // reports while the knob is held keeps playback from pulling it out of the user's hand.
    if (m_isDown.load())
        return;
    OVPerformOnMainThread(this, [this, ticks, stamp] {
        // Compared when the call runs and not when it is posted, because a load may come in
        // between.
        if (stamp == m_loadCount.load())
            performAfterSlide(ticks);
    });
}

void LVPreviewControl::performAfterSlide(int64_t ticks)
{
    // Ticks to whole milliseconds: 25,000,000 gives 2,500.
    m_processTime = static_cast<int64_t>(static_cast<double>(ticks) * 1000.0 / 10000000.0);
    m_playerSlide->setknobValue(ticks);
    m_textShow->setText(timeConverterString(ticks) + QStringLiteral(" / ") +
                        timeConverterString(m_playerSlide->getMaxValue()));
    // The target is a guarded pointer that turns null when its object is deleted, so the action is
    // not called for a listener that has gone. The action gets ticks, not milliseconds.
    if (m_target && m_action)
        m_action(ticks);
}

void LVPreviewControl::endPlay()
{
    // A direct call counts as a report of the present load, so it is not dropped.
    endPlay(m_loadCount.load());
}

void LVPreviewControl::endPlay(uint64_t stamp)
{
    if (stamp != m_loadCount.load())
        return;
    // The end leaves Play alone enabled and reports position 0, so the listener returns to the
    // start as well.
    setButtons(true, false, false);
    m_playerSlide->setknobValue(0);
    performAfterSlide(0);
}

QString LVPreviewControl::timeConverterString(int64_t ticks)
{
    // Hours, then the minutes left over, then the seconds, with fractions cut: 37,259,999,999
    // ticks give 01:02:05.
    const long long hours = ticks / 36000000000LL;
    const long long minutes = (ticks % 36000000000LL) / 600000000LL;
    const long long seconds = (ticks % 600000000LL) / 10000000LL;
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, seconds);
}

void LVPreviewControl::changeSlider(QObject*)
{
    // No seek runs during a drag; the action has to arrive after the mouse-up has cleared the
    // flag.
    if (!m_isDown.load())
        seekTime(m_playerSlide->getKnobValue());
}

void LVPreviewControl::zkSliderMouseDown(QObject*)
{
    // Only a grip on the knob counts as holding. A press elsewhere on the slider leaves the flag
    // clear, so its action seeks at once.
    if (m_playerSlide->getDragType() == OVSliderEdtGeometry::Knob)
        m_isDown = true;
}

void LVPreviewControl::zkSliderMouseUp(QObject*)
{
    m_isDown = false;
}

void LVPreviewControl::fnPlayerProgress(OVPlayerMessage* message, void* user)
{
    auto* control = static_cast<LVPreviewControl*>(user);
    if (!message || !control)
        return;
    // Runs on the worker. The stamp and the value are copied before posting, so the posted call
    // does not need the message to live on.
    const uint64_t stamp = control->m_loadCount.load();
    if (message->code == OV_PLAYER_MSG_END)
        OVPerformOnMainThread(control, [control, stamp] { control->endPlay(stamp); });
    else if (message->code == OV_PLAYER_MSG_POSITION)
        control->setSlider(message->value, stamp);
}

QSize LVPreviewControl::frameSizeForView(QSize view, qreal devicePixelRatio)
{
    if (view.isEmpty() || !(devicePixelRatio > 0))
        return QSize();
    // The show keeps the shape of its 720 x 480 frame, as the view draws it.
    const double width = view.width() * devicePixelRatio;
    const double height = view.height() * devicePixelRatio;
    // The largest 3:2 frame that fits: 800 x 400 at ratio 2 is 1600 x 800 pixels, limited by
    // height to 1200 x 800; 300 x 400 at ratio 1 is limited by width to 300 x 200.
    const double w = std::min(width, height * 3.0 / 2.0);
    const QSize size(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(w * 2.0 / 3.0)));
    // Rounding can bring a tiny view's height to 0; the invalid size returned then makes
    // sizeSlideshowToView leave the show alone.
    return size.isEmpty() ? QSize() : size;
}

QWidget* LVPreviewControl::playerView() const
{
    // Looked up at each use instead of stored, so a view the player has deleted is not touched;
    // null when there is none.
    return m_viewShow->findChild<QWidget*>(QStringLiteral("OVPlayerView"), Qt::FindDirectChildrenOnly);
}

void LVPreviewControl::watchPlayerView()
{
    QWidget* view = playerView();
    if (!view)
        return;
    if (!m_viewSizeTimer) {
        m_viewSizeTimer = new QTimer(this);
        // Starting a running timer begins its 150 ms again: resizes at 0, 100 and 200 ms lead to
        // one call at about 350 ms.
        m_viewSizeTimer->setSingleShot(true);
        m_viewSizeTimer->setInterval(150);
        // Reads m_decode when the timer fires, so a source loaded during the wait is the one that
        // is sized.
        connect(m_viewSizeTimer, &QTimer::timeout, this, [this] { sizeSlideshowToView(m_decode); });
    }
    view->installEventFilter(this);
}

bool LVPreviewControl::eventFilter(QObject* watched, QEvent* event)
{
    // A move to another screen can change the pixel ratio while the view keeps its size, so it
    // counts like a resize. The event is passed on either way.
    if (m_viewSizeTimer && watched == playerView()
        && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
        m_viewSizeTimer->start();
    return QObject::eventFilter(watched, event);
}

void LVPreviewControl::sizeSlideshowToView(IOVDecoderInterface* source)
{
    // The source may be a plain media object or null; the cast then gives null and no size is set.
    auto* show = dynamic_cast<CLVSlideshow*>(source);
    const QWidget* view = playerView();
    if (!show || !view)
        return;
    const QSize size = frameSizeForView(view->size(), view->devicePixelRatio());
    if (size.isValid())
        show->setViewFrameSize(size);
}
