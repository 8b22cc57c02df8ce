/*
 * Builds a small recording sheet, feeds captured sound buffers to a muxer that writes the file at
 * the given path, and runs an action once the sheet has closed. loadSoundCaptureWnd resets the
 * state and shows the window; the button handlers start, pause, resume and end the capture, and
 * closeWnd ends what still runs before done leads to sheetEnded. The capture callback shares
 * m_muxer and m_captrueInfo with the main thread, so the capture object must be ended and
 * destroyed before the muxer goes. g_captureActive is one flag for the whole process and, together
 * with m_ssoundCapture, tells a resume from a fresh start.
 */
#include "OVSoundCaptureControl.h"

#include "LVButtonTitle.h"
#include "LVFocusRing.h"
#include "LVNamedImage.h"
#include "LVView.h"

#include "COVProfileMgr.h"
#include "OVFormatContext.h"

#include "OVCodecs/COVAudioFrame.h"
#include "OVCodecs/COVMuxer.h"
#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVObject.h"

#include <OVUI/OVSheet.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QStyle>

#include <atomic>
#include <iterator>
#include <cstring>

namespace {

// Process-wide: a capture has been prepared and started and not yet ended.
std::atomic<bool> g_captureActive {false};

QString tr8(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// The parent owns the button, so nothing here deletes it. The position is in the parent's
// coordinates.
QPushButton* mediaButton(QWidget* parent, const QIcon& icon, int x, int y)
{
    auto* button = new QPushButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(28, 28));
    button->setGeometry(x, y, 48, 48);
    button->setAutoDefault(false); // Return on it presses it, not OK
    return button;
}

// The focused button moves on when a key disables it: to the one the user
// wants next, not to whatever follows in the Tab order.
void handFocus(QPushButton* from, QPushButton* to)
{
    // Must be called before from is disabled, since a disabled widget no longer has the focus, and
    // after to is enabled. When the focus is elsewhere nothing moves.
    if (from->hasFocus() && to->isEnabled())
        to->setFocus(Qt::OtherFocusReason);
}

// Escape closes the sheet as Cancel does.
class RecordingWindow : public QDialog {
public:
    RecordingWindow(QWidget* parent, std::function<void()> cancel)
        : QDialog(parent)
        , m_cancel(std::move(cancel))
    {
    }
    // Does not call QDialog::reject, so the window stays up until Cancel has ended the recording
    // and closeWnd calls done. QDialog also sends its close event through here.
    void reject() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

OVSoundCaptureControl::OVSoundCaptureControl(QObject* parent)
    : QObject(parent)
{
    // loadNib makes the widgets that awakeFromNib colours and enables, so the order is fixed.
    loadNib();
    awakeFromNib();
}

OVSoundCaptureControl::~OVSoundCaptureControl()
{
    // Ends the capture and completes the file before anything goes (the
    // window may already have gone with its parent).
    finishRecording();
    if (m_window) {
        // Cuts what is connected to the window's own signals, so that deleting it reports to
        // nobody. The buttons are its descendants and go with it.
        m_window->disconnect();
        delete m_window;
    }
}

void OVSoundCaptureControl::loadNib()
{
    // Made without a parent; loadSoundCaptureWnd gives it one for as long as the sheet shows.
    // m_window is a QPointer and turns null if that parent deletes it.
    m_window = new RecordingWindow(nullptr, [this] { Cancel(); });
    m_window->setObjectName(QStringLiteral("OVSoundCaptureWnd"));
    m_window->setWindowTitle(tr8("LV_M_CT_ITEM_RECORD"));
    m_window->setFixedSize(360, 150);

    m_backView = new LVView(m_window);
    m_backView->setGeometry(0, 0, 360, 150);

    QStyle* style = m_window->style();
    // The icon stays empty here because freshAllBtn sets the picture through setStartImage.
    m_btnStartCapture = mediaButton(m_backView, QIcon(), 24, 22);
    m_btnPauseCapture = mediaButton(m_backView, style->standardIcon(QStyle::SP_MediaPause), 82, 22);
    m_btnEndCapture = mediaButton(m_backView, style->standardIcon(QStyle::SP_MediaStop), 140, 22);
    m_btnStartPlay = mediaButton(m_backView, style->standardIcon(QStyle::SP_MediaPlay), 230, 22);
    m_btnEndPlay = mediaButton(m_backView, style->standardIcon(QStyle::SP_MediaStop), 288, 22);

    const auto name = [](QWidget* w, const char* objectName, const QString& accessibleName) {
        w->setObjectName(QString::fromLatin1(objectName));
        w->setAccessibleName(accessibleName);
    };
    name(m_btnStartCapture, "OVSoundCaptureRecordButton", tr("Record"));
    name(m_btnPauseCapture, "OVSoundCapturePauseButton", tr("Pause"));
    name(m_btnEndCapture, "OVSoundCaptureStopButton", tr("Stop Recording"));
    name(m_btnStartPlay, "OVSoundCapturePlayButton", tr("Play"));
    name(m_btnEndPlay, "OVSoundCaptureStopPlayButton", tr("Stop Playing"));
    m_window->setAccessibleName(m_window->windowTitle().remove(QChar(0x2026)));

    m_btnCancel = new QPushButton(tr8("LV_C_CANCEL"), m_backView);
    m_btnCancel->setGeometry(156, 104, 90, 28);
    m_btnOk = new QPushButton(tr8("LV_C_OK"), m_backView);
    m_btnOk->setGeometry(254, 104, 90, 28);
    // Return presses OK from the media buttons too, as mediaButton switches their autoDefault off.
    m_btnOk->setDefault(true);
    name(m_btnCancel, "OVSoundCaptureCancelButton", m_btnCancel->text());
    name(m_btnOk, "OVSoundCaptureOKButton", m_btnOk->text());
    // Tab walks the buttons as they stand; the style's own focus is faint on
    // the dark panel, so the shared ring goes round each.
    QWidget* order[] = {m_btnStartCapture, m_btnPauseCapture, m_btnEndCapture, m_btnStartPlay,
                        m_btnEndPlay,      m_btnCancel,       m_btnOk};
    for (QWidget* w : order)
        LVShowFocusRing(w, w);
    // Each call puts its second widget right after its first, so the pairs are linked front to
    // back: seven buttons take six calls.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(m_btnStartCapture, &QPushButton::clicked, this, [this] { beginRecord(); });
    connect(m_btnPauseCapture, &QPushButton::clicked, this, [this] { pauseRecord(); });
    connect(m_btnEndCapture, &QPushButton::clicked, this, [this] { endRecord(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });

    // Shown by nothing, as the play buttons start nothing.
    m_wndExitWaring = new QDialog(m_window);
    m_wndExitWaring->setObjectName(QStringLiteral("m_wndExitWaring"));
    m_wndExitWaring->setFixedSize(300, 90);
    auto* close = new QPushButton(tr8("LV_C_OK"), m_wndExitWaring);
    name(close, "OVSoundCaptureWarningOKButton", close->text());
    close->setGeometry(200, 50, 90, 28);
    connect(close, &QPushButton::clicked, this, [this] { closeWaringWnd(); });
}

// Second half of building the window. It runs after each loadNib, in the constructor and when
// loadSoundCaptureWnd has to build the window anew.
void OVSoundCaptureControl::awakeFromNib()
{
    const QColor grey = QColor::fromRgbF(155 / 255.0, 155 / 255.0, 155 / 255.0, 1.0);
    setButtonColor(m_btnOk, grey, true);
    setButtonColor(m_btnCancel, grey, true);
    m_backView->setLVViewType(LVView::kTypeSolid);
    m_backView->setBackColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    m_backView->update();
    freshAllBtn();
}

void OVSoundCaptureControl::setStartImage(const char* name)
{
    m_startImage = QString::fromLatin1(name);
    // The button is disabled while recording; its picture must still say so.
    const QPixmap picture = QPixmap::fromImage(LVNamedImage(m_startImage));
    QIcon icon(picture);
    // Without a pixmap of its own for the disabled mode, Qt would draw a greyed version of the
    // normal one.
    icon.addPixmap(picture, QIcon::Disabled);
    m_btnStartCapture->setIcon(icon);
}

// The idle state: only Record can be pressed. The play buttons are left as they are.
void OVSoundCaptureControl::freshAllBtn()
{
    m_btnStartCapture->setEnabled(true);
    m_btnPauseCapture->setEnabled(false);
    m_btnEndCapture->setEnabled(false);
    setStartImage("pic_recording2");
}

void OVSoundCaptureControl::loadSoundCaptureWnd(const QString& path, QWidget* parent)
{
    if (!m_window) { // gone with the window it was last shown on
        // The window went without sheetEnded running, so m_open may still be set and would stop
        // the new sheet from being shown.
        m_open = false;
        loadNib();
        awakeFromNib();
    }
    // These resets happen even when the sheet is already up; in that case no second sheet is
    // begun.
    m_bSave = false;
    m_bRecorded = false;
    m_capturePath = path;
    freshAllBtn();
    if (m_open)
        return;
    // The flags are passed again because setParent with a parent alone would clear them and turn
    // the dialog into a plain child widget.
    m_window->setParent(parent, m_window->windowFlags());
    m_open = true;
    OVBeginSheet(m_window, [this](int result) { sheetEnded(result); });
    // The keys start on Record, the sheet's first act.
    m_btnStartCapture->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- recording ---------------------------------------------------------------

void OVSoundCaptureControl::beginRecord()
{
    // Read before startRecord, which replaces the capture object on a fresh start; afterwards the
    // two cases could no longer be told apart.
    const bool resuming = g_captureActive && m_ssoundCapture;
    m_bPausing = false;
    if (!startRecord(m_capturePath)) {
        if (resuming) {
            // What was recorded before the pause stays a recording.
            abortRecord();
            OVBeginAlertSheet(m_window, tr8("LV_C_WARNING"), tr8("LV_E_TP_RECORD_FAILED"), {tr8("LV_C_OK")});
        } else {
            startFailed();
        }
        return;
    }
    // Stays set through pause and stop, so OK still saves after either. A failed fresh start
    // clears it in startFailed.
    m_bRecorded = true;
    m_btnPauseCapture->setEnabled(true);
    m_btnEndCapture->setEnabled(true);
    // Stop was enabled just above, and Record is disabled only afterwards; handFocus needs both.
    handFocus(m_btnStartCapture, m_btnEndCapture);
    m_btnStartCapture->setEnabled(false);
    setStartImage("pic_recording1");
}

void OVSoundCaptureControl::pauseRecord()
{
    m_btnStartCapture->setEnabled(true);
    handFocus(m_btnPauseCapture, m_btnStartCapture);
    m_btnPauseCapture->setEnabled(false);
    setStartImage("pic_recording2");
    // The capture, the muxer and g_captureActive all stay as they are, so the next beginRecord
    // resumes into the same file. Stop remains enabled.
    m_bPausing = true;
    if (m_ssoundCapture)
        m_ssoundCapture->pauseCapture();
}

void OVSoundCaptureControl::endRecord()
{
    abortRecord();
}

// Resumes a paused capture or starts a new one. On failure it may leave a muxer or a capture
// object behind, which beginRecord clears through abortRecord or startFailed.
bool OVSoundCaptureControl::startRecord(const QString& path)
{
    // A resume ignores path: the open muxer goes on writing the file it was made for.
    if (g_captureActive && m_ssoundCapture)
        return m_ssoundCapture->resumeCapture();
    releaseRecording();

    COVProfileMgr* catalogue = m_catalogue ? m_catalogue : COVProfileMgr::getProfileMgr();
    CProfilor* format = catalogue ? catalogue->GetDefaultAudioFmtContext() : nullptr;
    std::unique_ptr<COVMuxerContext> context(OVGetMuxerContext(format));
    if (!context) {
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) the format catalogue has no default audio format");
        return false;
    }
    // Opened before the capture starts, because captureCallBack drops buffers while there is no
    // muxer.
    m_muxer = std::make_unique<COVMuxer>(path.toUtf8().constData(), context.get());
    if (!m_muxer->IsOpen()) {
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) cannot write the recording: %s", m_muxer->GetLastError());
        return false;
    }
    m_ssoundCapture = std::make_unique<COVSoundCapture>(&OVSoundCaptureControl::captureProc, this,
                                                        m_inputFactory ? m_inputFactory() : nullptr);
    // Fills m_captrueInfo, which the callback reads for each buffer, so it has to succeed before
    // startCapture.
    if (!m_ssoundCapture->newReadyToCapture(&m_captrueInfo))
        return false;
    // Raised before the start so that it already holds when the first buffer arrives, and taken
    // back if the start fails.
    g_captureActive = true;
    if (!m_ssoundCapture->startCapture()) {
        g_captureActive = false;
        return false;
    }
    return true;
}

// A start that failed leaves no recording behind: nothing counts as
// recorded, the buttons are idle and the half-made file is gone.
void OVSoundCaptureControl::startFailed()
{
    releaseRecording(); // the muxer publishes its file when deleted
    QFile::remove(m_capturePath);
    m_bRecorded = false;
    m_bPausing = false;
    freshAllBtn();
    OVBeginAlertSheet(m_window, tr8("LV_C_WARNING"), tr8("LV_E_TP_RECORD_FAILED"), {tr8("LV_C_OK")});
}

// Despite the name, the recording is kept: finishRecording closes the muxer and the file stays at
// its path. Whether it is used is up to m_bSave.
void OVSoundCaptureControl::abortRecord()
{
    if (m_window) {
        m_btnStartCapture->setEnabled(true);
        m_btnStartPlay->setEnabled(true);
        // Either button may hold the focus. OK is never disabled here, so it can take it before
        // the two are switched off.
        for (QPushButton* b : {m_btnPauseCapture, m_btnEndCapture})
            handFocus(b, m_btnOk);
        m_btnPauseCapture->setEnabled(false);
        m_btnEndCapture->setEnabled(false);
        setStartImage("pic_recording2");
    }
    m_bPausing = false;
    finishRecording();
}

void OVSoundCaptureControl::finishRecording()
{
    // The capture thread is joined before the muxer completes the file.
    const bool hadCapture = m_ssoundCapture != nullptr;
    if (m_ssoundCapture)
        m_ssoundCapture->endCapture();
    m_ssoundCapture.reset();
    if (m_muxer && !m_muxer->Close())
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) the recording could not be completed: %s", m_muxer->GetLastError());
    m_muxer.reset();
    // The flag belongs to the whole process, so a control that had no capture must not clear it.
    // Destroying an idle control leaves another one's recording marked active.
    if (hadCapture)
        g_captureActive = false;
}

// Unlike finishRecording this neither closes the muxer explicitly nor touches g_captureActive,
// which startRecord has already taken back when startFailed comes here.
void OVSoundCaptureControl::releaseRecording()
{
    if (m_ssoundCapture)
        m_ssoundCapture->endCapture();
    m_ssoundCapture.reset();
    m_muxer.reset();
}

// For example 1024 frames of a 16-bit format in 2 channels give 1024 * (16 / 8) * 2 = 4096 bytes.
int OVSoundCaptureControl::bufferBytes(unsigned long frames, int sampleFormat, int channels)
{
    return static_cast<int>(frames) * (OVGetBitsPerSampleFormat(sampleFormat) / 8) * channels;
}

bool OVSoundCaptureControl::isCaptureActive()
{
    return g_captureActive;
}

// user is the this pointer handed to COVSoundCapture in startRecord, so the control must outlive
// the capture; the destructor ends it first.
void OVSoundCaptureControl::captureProc(const void* data, unsigned long frames, void* user)
{
    static_cast<OVSoundCaptureControl*>(user)->captureCallBack(data, frames);
}

// Capture thread: uses only the muxer and the capture format, which the main
// thread changes only while no capture runs.
void OVSoundCaptureControl::captureCallBack(const void* data, unsigned long frames)
{
    if (!m_muxer || !data)
        return;
    auto* frame = new COVAudioFrame(m_captrueInfo.sampleRate, m_captrueInfo.format, m_captrueInfo.channel);
    // One count sets the frame's data size and bounds the copy, so the two cannot differ.
    const int bytes = bufferBytes(frames, m_captrueInfo.format, m_captrueInfo.channel);
    frame->SetDecodeDataSize(bytes);
    std::memcpy(frame->GetDataPointer(), data, static_cast<size_t>(bytes));
    m_muxer->writeAudioFrame(frame);
    delete frame;
}

void OVSoundCaptureControl::setSoundInputFactory(std::function<std::unique_ptr<IOVSoundInput>()> factory)
{
    // Used at the next fresh start; a resume keeps the input it has.
    m_inputFactory = std::move(factory);
}

// ---- closing -----------------------------------------------------------------

void OVSoundCaptureControl::OK()
{
    // OK with nothing recorded closes like Cancel. The flag is set before closeWnd, which turns it
    // into the dialog's result.
    m_bSave = m_bRecorded;
    closeWnd();
}

void OVSoundCaptureControl::Cancel()
{
    m_bSave = false;
    closeWnd();
}

void OVSoundCaptureControl::closeWnd()
{
    // Ends the capture before done, so the file is complete when the action runs. sheetEnded
    // repeats the check for a sheet that ends without passing through here.
    if (g_captureActive || m_bPausing)
        abortRecord();
    if (m_open)
        m_window->done(m_bSave ? QDialog::Accepted : QDialog::Rejected);
}

void OVSoundCaptureControl::sheetEnded(int)
{
    m_open = false;
    if (g_captureActive || m_bPausing)
        abortRecord();
    m_window->hide();
    // Not owned by the window it was shown on, which may go first.
    m_window->setParent(nullptr, m_window->windowFlags());
    // Comes last: the file is complete and m_open is false, so the receiver can read
    // needSaveRecord and may open the sheet again.
    OVSendAction(m_action, this);
}

void OVSoundCaptureControl::showExitWaringWnd()
{
    OVBeginSheet(m_wndExitWaring);
}

void OVSoundCaptureControl::closeWaringWnd()
{
    m_wndExitWaring->done(QDialog::Accepted);
}
