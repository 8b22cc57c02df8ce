#pragma once
// The modal dialog that edits one music clip's cut and fades. It shows the
// whole source on an editable slider (knob and two cut markers), plays it
// through a player of its own (no picture) and writes the clip's settings
// only on OK. It always plays its own mixer, which plays a clone of the
// source: the library's source object never reaches the player.
//
// Threads: main thread, except fnPlayerProgress (the player's worker), which
// only queues the report to the main thread. The destructor deletes the
// player (unload and join) before the mixer goes.
#include "ILVAudioClipEditor.h"
#include "OVSliderEdt.h"

#include "COVAudioEditContext.h"
#include "COVAudioMixer.h"

#include <RADavederuz/COVPlayerControlFactory.h>

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>

class LVView;
class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The shortest cut the dialog stores, in ticks (the timeline's minimum clip).
inline constexpr int64_t kLVMinimumCutTicks = 1000000;

class LVAudioEditControl : public QDialog, public ILVAudioClipEditor, public OVSliderMouseEvent {
    Q_OBJECT
public:
    using PlayerCreator = std::function<COVPlayerControl*(const OVPlayerParam& param)>;

    // The player is made at once, through creator when given.
    explicit LVAudioEditControl(QWidget* parent = nullptr, PlayerCreator creator = {});
    ~LVAudioEditControl() override;

    // ILVAudioClipEditor: opens, runs modally, returns when closed.
    void StartEdit(IOVDecoderInterface* source, COVAudioEditContext* context) override;
    // The opening steps alone (no modal run); false when the dialog does not open.
    bool openEdit(IOVDecoderInterface* source, COVAudioEditContext* context);

    void clickPlay();
    void clickPause();
    void clickStop();
    void clickLeft();
    void clickRight();
    void clickRever();
    void clickCheckFade();
    void clickOk();
    void clickCancel();

    void loadAudioDecode();
    void setNewCutInfo();
    void getValueFromUI();
    void setStandFadeinfadeOutValue();
    void upDateErrInfo();
    void setShowFade(bool show);
    void processAction(int code, int64_t value);
    void slideAction(QObject* sender = nullptr);
    void endPlay();
    void pause();
    void stop();

    static QString ConvertTimeToString(int64_t ticks);
    static int64_t getSecondForString(const QString& text);

    // OVSliderMouseEvent
    void zkSliderMouseDown(QObject* sender) override;
    void zkSliderMouseUp(QObject* sender) override;

    static void fnPlayerProgress(OVPlayerMessage* message, void* user);

    // For tests.
    COVPlayerControl* player() const { return m_pPlayerControl; }
    OVSliderEdt* slider() const { return m_slideEditor; }
    QCheckBox* fadeCheck() const { return m_cheekFade; }
    QLineEdit* fadeInField() const { return m_fadeInText; }
    QLineEdit* fadeOutField() const { return m_fadeOutText; }
    QFrame* errorBox() const { return m_errInfoView; }
    QLabel* errorText() const { return m_errText; }
    QAbstractButton* playButton() const;
    QAbstractButton* pauseButton() const;
    QAbstractButton* stopButton() const;
    QLabel* timeText(int which) const; // 0 all, 1 start, 2 end, 3 length, 4 current
    const COVAudioMixer& mixer() const { return m_audioMixer; }
    const COVAudioEditContext& workingCopy() const { return m_audioContextTemp; }
    bool isErrorShown() const;
    // The warning sheet of the last refused Play or OK (null when none is open).
    QWidget* lastWarning() const { return m_lastWarning; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void setButtonEnble(QAbstractButton* button, bool on);
    void showWarning();
    void finish(bool store);

    LVView* m_viewBack = nullptr;
    OVSliderEdt* m_slideEditor = nullptr;
    QLabel* m_allTime = nullptr;
    QLabel* m_startTime = nullptr;
    QLabel* m_endTime = nullptr;
    QLabel* m_lengthTime = nullptr;
    QLabel* m_curTime = nullptr;
    QCheckBox* m_cheekFade = nullptr;
    QLineEdit* m_fadeInText = nullptr;
    QLineEdit* m_fadeOutText = nullptr;
    QFrame* m_errInfoView = nullptr;
    QLabel* m_errText = nullptr;
    QPushButton* m_palyBtn = nullptr;
    QPushButton* m_pauseBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPointer<QWidget> m_lastWarning;

    COVAudioEditContext m_audioContextTemp;
    COVAudioEditContext* m_audioContext = nullptr;
    IOVDecoderInterface* m_audioDecoder = nullptr;
    COVAudioMixer m_audioMixer;
    COVPlayerControl* m_pPlayerControl = nullptr;
    std::atomic<bool> m_isDown{false};
    bool m_closing = false;
};
