#pragma once
// The voice recording sheet: records the default sound input into an MP3 file
// (the catalogue's default audio format) that the explorer then imports.
// Capture runs on the capture component's thread; everything else on the
// main thread. A recording is complete at its path once it has ended (end,
// OK or Cancel), before the sheet's action runs.
#include "ILVRecordingSheet.h"

#include "OVSoundCapture/COVSoundCapture.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class COVMuxer;
class COVProfileMgr;
class LVView;
class QDialog;
class QPushButton;

class OVSoundCaptureControl : public QObject, public ILVRecordingSheet {
    Q_OBJECT
public:
    explicit OVSoundCaptureControl(QObject* parent = nullptr);
    ~OVSoundCaptureControl() override;

    // ILVRecordingSheet
    void loadSoundCaptureWnd(const QString& path, QWidget* parent) override;
    bool needSaveRecord() const override { return m_bSave; }
    void setAction(OVAction action) override { m_action = std::move(action); }

    QString getCapturePath() const { return m_capturePath; }
    void setCapturePath(const QString& path) { m_capturePath = path; }

    // Button actions.
    void beginRecord();
    void pauseRecord();
    void endRecord();
    void OK();
    void Cancel();

    bool startRecord(const QString& path);
    void abortRecord();
    void closeWnd();
    void freshAllBtn();
    void showExitWaringWnd();
    void closeWaringWnd();

    // Bytes of one captured buffer: frames x bits per sample / 8 x channels.
    static int bufferBytes(unsigned long frames, int sampleFormat, int channels);
    // Set while a capture has been prepared and started, until it is ended.
    static bool isCaptureActive();

    // Where the input and the format come from (tests; null/empty: PortAudio's
    // default input and the process's catalogue).
    void setSoundInputFactory(std::function<std::unique_ptr<IOVSoundInput>()> factory);
    void setFormatCatalogue(COVProfileMgr* catalogue) { m_catalogue = catalogue; }

    QDialog* window() const { return m_window; }
    QPushButton* startButton() const { return m_btnStartCapture; }
    QPushButton* pauseButton() const { return m_btnPauseCapture; }
    QPushButton* endButton() const { return m_btnEndCapture; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }
    QPushButton* startPlayButton() const { return m_btnStartPlay; }
    QPushButton* endPlayButton() const { return m_btnEndPlay; }
    QDialog* exitWaringWindow() const { return m_wndExitWaring; }
    bool isRecorded() const { return m_bRecorded; }
    bool isPausing() const { return m_bPausing; }
    // The name of the picture on the start button.
    const QString& startImageName() const { return m_startImage; }

private:
    static void captureProc(const void* data, unsigned long frames, void* user);
    void captureCallBack(const void* data, unsigned long frames);
    void loadNib();
    void awakeFromNib();
    void setStartImage(const char* name);
    void sheetEnded(int result);
    void startFailed();
    void releaseRecording();
    void finishRecording();

    QPointer<QDialog> m_window;
    LVView* m_backView = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnStartCapture = nullptr;
    QPushButton* m_btnPauseCapture = nullptr;
    QPushButton* m_btnEndCapture = nullptr;
    QPushButton* m_btnStartPlay = nullptr;
    QPushButton* m_btnEndPlay = nullptr;
    QPointer<QDialog> m_wndExitWaring;
    QString m_startImage;

    QString m_capturePath = QStringLiteral("record.mp3");
    std::unique_ptr<COVSoundCapture> m_ssoundCapture;
    std::unique_ptr<COVMuxer> m_muxer;
    OVCaptrueInfo m_captrueInfo;
    bool m_bRecorded = false;
    bool m_bPausing = false;
    bool m_bSave = false;
    bool m_open = false;
    OVAction m_action;

    std::function<std::unique_ptr<IOVSoundInput>()> m_inputFactory;
    COVProfileMgr* m_catalogue = nullptr;
};
