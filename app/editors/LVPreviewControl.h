#pragma once
// The preview pane: the embedded player, Play, Pause and Stop, the position
// slider and the time text. It shows whatever source it is given (a
// slideshow, or one resource's media object), borrowed from whoever loaded it,
// and reports every displayed position to a target and action (the timeline
// follows the player that way).
//
// Threads: everything runs on the main thread except fnPlayerProgress, which
// the player calls on its worker; it only hands the values over to the main
// thread, in order. The control owns its player and deletes it first in its
// destructor (which unloads and joins), so no report outlives the control.
// Reports made for a source unloaded since are dropped (each load counts).
// Operations that reach the player must not run under an LVEditGuard.
#include "ILVPreview.h"

#include "OVSliderEdt.h"

#include <RADavederuz/COVPlayerControlFactory.h>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>

class LVPreview;
class QAbstractButton;
class QLabel;
class QTimer;
class QWidget;

class LVPreviewControl : public QObject, public ILVPreview, public OVSliderMouseEvent {
    Q_OBJECT
public:
    // Makes the player from the filled record; by default the factory's.
    using PlayerCreator = std::function<COVPlayerControl*(const OVPlayerParam& param)>;

    explicit LVPreviewControl(QObject* parent = nullptr);
    ~LVPreviewControl() override;

    // The pane; the main window places it (the control does not own it once reparented).
    virtual QWidget* m_viewPreview() const { return m_pane; }
    // Replaces how the player is made; call before initPlayerWindow.
    void setPlayerCreator(PlayerCreator creator) { m_creator = std::move(creator); }
    // Creates the player, drawing into the picture region. Once, after the
    // pane is in its window; the argument is kept for the callers and unused.
    virtual void initPlayerWindow(QWidget* window = nullptr);
    COVPlayerControl* player() const { return m_pPlayerControl; }

    // ILVPreview
    void clearDecode() override;
    void setDecode(IOVDecoderInterface* source) override;
    IOVDecoderInterface* getDecode() const override { return m_decode; }
    void seekTime(qint64 ticks) override;
    void pause() override;
    void stop() override;
    void setTarget(QObject* target) override { m_target = target; }
    void setAction(LVPlayAction action) override { m_action = std::move(action); }
    QObject* getTarget() const override { return m_target; }
    qint64 getProcess() const override;

    // The button actions.
    void clickPlay();
    void clickPause() { pause(); }
    void clickStop() { stop(); }
    // Player Play alone; the buttons are not touched.
    void play();
    // Hides the player's picture while the main window is minimised.
    virtual void setZoomWindowToHidePalyer(bool hide);
    // Moves the picture to the region's current place.
    void resetPlayerFrameView();

    // Any thread: unless the knob is held, hands ticks to the main thread.
    void setSlider(int64_t ticks) { setSlider(ticks, m_loadCount.load()); }
    // Main thread: displays and reports a position.
    void performAfterSlide(int64_t ticks);
    // Main thread: the end of play.
    void endPlay();
    static QString timeConverterString(int64_t ticks);
    // The slider's action: unless the knob is held, seeks to it.
    void changeSlider(QObject* sender = nullptr);

    // OVSliderMouseEvent
    void zkSliderMouseDown(QObject* sender) override;
    void zkSliderMouseUp(QObject* sender) override;

    // For tests and the shell's layout.
    LVPreview* viewShow() const { return m_viewShow; }
    OVSliderEdt* slider() const { return m_playerSlide; }
    QLabel* timeText() const { return m_textShow; }
    QAbstractButton* playButton() const { return m_palyBtn; }
    QAbstractButton* pauseButton() const { return m_pauseBtn; }
    QAbstractButton* stopButton() const { return m_stopBtn; }
    bool isKnobHeld() const { return m_isDown.load(); }

    // The player's report procedure (user = the control).
    static void fnPlayerProgress(OVPlayerMessage* message, void* user);

    // Creation and re-placement rectangles for a region of that size, in its
    // own lower-left coordinates, as the player takes them.
    static COVRect creationRect(int width, int height);
    static COVRect placementRect(int width, int height);
    // The frames a slideshow is rendered at for a player view of that size:
    // its 3:2 picture as the view shows it, in device pixels.
    static QSize frameSizeForView(QSize view, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void deletePlayer();
    void buildPane();
    void setSlider(int64_t ticks, uint64_t stamp);
    void endPlay(uint64_t stamp);
    int playerState() const;
    void setButtons(bool play, bool pause, bool stop);
    void setButton(QAbstractButton* button, bool on);
    QWidget* playerView() const;
    void watchPlayerView();
    void sizeSlideshowToView(IOVDecoderInterface* source);

    QPointer<QWidget> m_pane;
    LVPreview* m_viewShow = nullptr;
    QLabel* m_textShow = nullptr;
    OVSliderEdt* m_playerSlide = nullptr;
    QAbstractButton* m_palyBtn = nullptr;
    QAbstractButton* m_pauseBtn = nullptr;
    QAbstractButton* m_stopBtn = nullptr;

    PlayerCreator m_creator;
    COVPlayerControl* m_pPlayerControl = nullptr;
    IOVDecoderInterface* m_decode = nullptr;
    QPointer<QObject> m_target;
    LVPlayAction m_action;
    int64_t m_processTime = 0; // ms
    std::atomic<bool> m_isDown{false};
    std::atomic<uint64_t> m_loadCount{0};
    // Resizes come in bursts while the window is dragged: the slideshow
    // gets the size the view settles at.
    QTimer* m_viewSizeTimer = nullptr;
};
