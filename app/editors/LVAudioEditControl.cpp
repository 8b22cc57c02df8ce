/*
 * Runs the dialog that trims one music clip and sets its fades. openEdit fills the slider, time
 * labels and fade fields from the caller's context and copies it into m_audioContextTemp, the
 * working copy. Slider changes reach that copy through setNewCutInfo and the fade fields through
 * getValueFromUI, while upDateErrInfo shows or hides the error box that can hold back Play and OK.
 * Each Play rebuilds the mixer from the working copy, and the player's reports come back through
 * fnPlayerProgress to processAction, which moves the knob. The ways of closing end in finish,
 * which copies the working copy back only for OK.
 */
#include "LVAudioEditControl.h"

#include "LVFocusRing.h"

#include "LVButtonTitle.h"
#include "LVContrast.h"
#include "LVView.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Keyed texts come from OVLocalizedString as UTF-8 bytes, unlike the tr() texts of this dialog,
// which Qt looks up by their English wording.
QString tr8(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// Tests and screen readers find a control by these; the accessible name is
// the user's word for it (a button's own text without its mnemonic).
void name(QWidget* w, const char* objectName, const QString& accessibleName)
{
    w->setObjectName(QString::fromLatin1(objectName));
    w->setAccessibleName(QString(accessibleName).remove(QLatin1Char('&')));
}

} // namespace

// The widgets are built first because the slider and the player both report into them. The dialog
// can work without a player: each later use of m_pPlayerControl tests it for null, so the cut and
// fades can still be edited.
LVAudioEditControl::LVAudioEditControl(QWidget* parent, PlayerCreator creator)
    : QDialog(parent)
{
    buildWindow();
    // setDefaultData
    m_isDown = false;
    m_slideEditor->setEditalbe(true);
    // The slider reports by two routes: the delegate hears the mouse go down and up, the action
    // hears about value changes.
    m_slideEditor->setDelegate(this);
    m_slideEditor->setAction(OVMakeAction(this, &LVAudioEditControl::slideAction));
    OVPlayerParam param{};
    param.window = nullptr; // sound only
    param.progress = &LVAudioEditControl::fnPlayerProgress;
    // Comes back as the user argument of the static fnPlayerProgress, which has no other way to
    // find its dialog.
    param.user = this;
    if (creator)
        m_pPlayerControl = creator(param);
    else
        m_pPlayerControl = COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param);
    if (m_pPlayerControl)
        m_pPlayerControl->setHiddenView(true);
    endPlay();
    // endPlay has just enabled Play, but no source is open yet; the endPlay call in openEdit turns
    // it on again.
    setButtonEnble(m_palyBtn, false);
}

// Members are destroyed only after this body has run, so m_audioMixer is still whole while the
// player shuts down.
LVAudioEditControl::~LVAudioEditControl()
{
    // The player reads the mixer: it goes first (unload and join).
    delete m_pPlayerControl;
    m_pPlayerControl = nullptr;
}

void LVAudioEditControl::buildWindow()
{
    setObjectName(QStringLiteral("LVAudioEditWindow"));
    setWindowTitle(tr("Edit Music"));
    setAccessibleName(windowTitle());
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(560, 250);

    // Made before the other children so that it lies beneath them. One setGeometry is enough
    // because the dialog's size is fixed.
    m_viewBack = new LVView(this);
    m_viewBack->setBackColor(QColor(51, 51, 51));
    m_viewBack->setLVViewType(LVView::kTypeSolid);
    m_viewBack->setGeometry(rect());

    const QColor grey155(155, 155, 155);
    auto label = [this, grey155](const QString& text) {
        auto* l = new QLabel(text, this);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, grey155);
        l->setPalette(p);
        return l;
    };

    m_slideEditor = new OVSliderEdt(this);
    name(m_slideEditor, "LVAudioEditSlider", tr("Position and cut"));
    m_slideEditor->setFocusPolicy(Qt::StrongFocus); // its knob moves by keys
    m_slideEditor->setFixedHeight(28);

    m_allTime = label(ConvertTimeToString(0));
    m_startTime = label(ConvertTimeToString(0));
    m_endTime = label(ConvertTimeToString(0));
    m_lengthTime = label(ConvertTimeToString(0));
    m_curTime = label(ConvertTimeToString(0));
    auto* times = new QGridLayout;
    times->setHorizontalSpacing(14);
    // The three arrays run in parallel, and timeText() uses the same order for its index; change
    // them together.
    const QString titles[5] = {tr("Length"), tr("Start"), tr("End"), tr("Cut"), tr("Position")};
    QLabel* values[5] = {m_allTime, m_startTime, m_endTime, m_lengthTime, m_curTime};
    const char* const valueNames[5] = {"LVAudioEditLengthText", "LVAudioEditStartText", "LVAudioEditEndText",
                                       "LVAudioEditCutText", "LVAudioEditPositionText"};
    for (int i = 0; i < 5; ++i) {
        name(values[i], valueNames[i], titles[i]);
        times->addWidget(label(titles[i]), 0, i);
        times->addWidget(values[i], 1, i);
    }

    auto button = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        // Without this a focused button in a QDialog would take over as the default, and Enter
        // would press it instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    m_palyBtn = button(tr("Play"));
    m_pauseBtn = button(tr("Pause"));
    m_stopBtn = button(tr("Stop"));
    name(m_palyBtn, "LVAudioEditPlayButton", m_palyBtn->text());
    name(m_pauseBtn, "LVAudioEditPauseButton", m_pauseBtn->text());
    name(m_stopBtn, "LVAudioEditStopButton", m_stopBtn->text());
    // Checkable so that the checked look can follow the enabled state, see setButtonEnble. A click
    // toggles the button by itself, so each handler must set the state again.
    for (QPushButton* b : {m_palyBtn, m_pauseBtn, m_stopBtn})
        b->setCheckable(true);
    QPushButton* left = button(tr("Set Start"));
    QPushButton* right = button(tr("Set End"));
    QPushButton* whole = button(tr("Whole"));
    name(left, "LVAudioEditSetStartButton", left->text());
    name(right, "LVAudioEditSetEndButton", right->text());
    name(whole, "LVAudioEditWholeButton", whole->text());
    connect(m_palyBtn, &QPushButton::clicked, this, [this] { clickPlay(); });
    connect(m_pauseBtn, &QPushButton::clicked, this, [this] { clickPause(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { clickStop(); });
    connect(left, &QPushButton::clicked, this, [this] { clickLeft(); });
    connect(right, &QPushButton::clicked, this, [this] { clickRight(); });
    connect(whole, &QPushButton::clicked, this, [this] { clickRever(); });
    auto* transport = new QHBoxLayout;
    transport->addWidget(m_palyBtn);
    transport->addWidget(m_pauseBtn);
    transport->addWidget(m_stopBtn);
    transport->addSpacing(20);
    transport->addWidget(left);
    transport->addWidget(right);
    transport->addWidget(whole);
    transport->addStretch(1);

    m_cheekFade = new QCheckBox(tr("Fade in and out"), this);
    name(m_cheekFade, "LVAudioEditFadeCheck", m_cheekFade->text());
    setButtonColor(m_cheekFade, grey155, false);
    // Uses clicked, not toggled: setChecked in openEdit must not run the handler, which would
    // replace the clip's own fade lengths with suggested ones.
    connect(m_cheekFade, &QCheckBox::clicked, this, [this] { clickCheckFade(); });
    auto field = [this] {
        auto* f = new QLineEdit(this);
        // Whole seconds only: a sign or a letter cannot be typed.
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), f));
        f->setFixedWidth(54);
        QPalette p = f->palette();
        const QColor base(47, 47, 47), text(160, 160, 160);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Text, text);
        // Off while the fades are off: dimmed, not like a field to type in.
        p.setColor(QPalette::Disabled, QPalette::Text, dimmedOn(text, base));
        f->setPalette(p);
        // textChanged also fires for setText from code, which is why openEdit blocks the signals
        // while it fills the fields. Playback pauses because the loaded mixer still has the old
        // fade.
        connect(f, &QLineEdit::textChanged, this, [this] {
            pause();
            upDateErrInfo();
        });
        // Comes on Enter or when the focus leaves. An empty field passes the validator too and
        // reads as 0 here; upDateErrInfo is what reports it.
        connect(f, &QLineEdit::editingFinished, this, [this] { getValueFromUI(); });
        return f;
    };
    m_fadeInText = field();
    m_fadeOutText = field();
    name(m_fadeInText, "LVAudioEditFadeInField", tr("Fade in seconds"));
    name(m_fadeOutText, "LVAudioEditFadeOutField", tr("Fade out seconds"));
    auto* fades = new QHBoxLayout;
    fades->addWidget(m_cheekFade);
    fades->addSpacing(12);
    fades->addWidget(label(tr("In")));
    fades->addWidget(m_fadeInText);
    fades->addWidget(label(tr("s")));
    fades->addSpacing(8);
    fades->addWidget(label(tr("Out")));
    fades->addWidget(m_fadeOutText);
    fades->addWidget(label(tr("s")));
    fades->addStretch(1);

    m_errInfoView = new QFrame(this);
    m_errInfoView->setFrameShape(QFrame::Box);
    // The warning's orange keeps its hue, lightened until it reads on the dialog.
    m_errInfoView->setStyleSheet(QStringLiteral("QFrame { border: 1px solid rgb(200, 90, 60); }"
                                                " QLabel { border: none; color: %1; }")
                                     .arg(readableOn(QColor(230, 120, 90), QColor(51, 51, 51)).name()));
    m_errText = new QLabel(m_errInfoView);
    auto* errLayout = new QHBoxLayout(m_errInfoView);
    errLayout->setContentsMargins(6, 2, 6, 2);
    errLayout->addWidget(m_errText);
    // Whether this box is hidden is the dialog's only record of an error; isErrorShown reads it
    // back.
    m_errInfoView->hide();

    m_btnOk = button(tr8("LV_C_OK"));
    m_btnCancel = button(tr8("LV_C_CANCEL"));
    name(m_btnOk, "LVAudioEditOkButton", m_btnOk->text());
    name(m_btnCancel, "LVAudioEditCancelButton", m_btnCancel->text());
    m_btnOk->setDefault(true);
    setButtonColor(m_btnOk, grey155, true);
    setButtonColor(m_btnCancel, grey155, true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { clickOk(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { clickCancel(); });
    m_btnOk->setFixedWidth(96);
    m_btnCancel->setFixedWidth(96);
    auto* closing = new QHBoxLayout;
    // While shown, the box takes the spare width of the row; when it is hidden, the stretch after
    // it keeps the buttons at the right.
    closing->addWidget(m_errInfoView, 1);
    closing->addStretch(0);
    closing->addSpacing(10);
    closing->addWidget(m_btnCancel);
    closing->addWidget(m_btnOk);

    // Tab in reading order, row by row, left to right; the focus shows as the
    // shared ring, which reads on the dark panel where the style's does not.
    QWidget* const order[] = {m_slideEditor, m_palyBtn, m_pauseBtn, m_stopBtn, left, right, whole, m_cheekFade,
                              m_fadeInText, m_fadeOutText, m_btnCancel, m_btnOk};
    // setTabOrder links one pair at a time, so the pairs must be made from first to last for the
    // chain to come out in this order.
    for (size_t i = 0; i < std::size(order); ++i) {
        LVShowFocusRing(order[i]);
        if (i > 0)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(m_slideEditor);
    column->addLayout(times);
    column->addLayout(transport);
    column->addLayout(fades);
    column->addStretch(1);
    column->addLayout(closing);
}

QAbstractButton* LVAudioEditControl::playButton() const
{
    return m_palyBtn;
}

QAbstractButton* LVAudioEditControl::pauseButton() const
{
    return m_pauseBtn;
}

QAbstractButton* LVAudioEditControl::stopButton() const
{
    return m_stopBtn;
}

// An index outside 0 to 4 gives null.
QLabel* LVAudioEditControl::timeText(int which) const
{
    QLabel* const all[5] = {m_allTime, m_startTime, m_endTime, m_lengthTime, m_curTime};
    return which >= 0 && which < 5 ? all[which] : nullptr;
}

// isHidden rather than isVisible: a child of a dialog that is not on screen is never visible, so
// after openEdit alone an error would be missed.
bool LVAudioEditControl::isErrorShown() const
{
    return !m_errInfoView->isHidden();
}

// A second is 10,000,000 ticks and the rest is cut off, not rounded. 37,250,000,000 ticks are 3725
// s: 1 hour, 125 / 60 = 2 minutes and 3725 - 3720 = 5 seconds, so "01:02:05".
QString LVAudioEditControl::ConvertTimeToString(int64_t ticks)
{
    const long long s = ticks / 10000000;
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s - 3600 * (s / 3600)) / 60, s - 60 * (s / 60));
}

// The reverse of ConvertTimeToString, but in seconds, not ticks: "01:02:05" gives 3600 + 120 + 5 =
// 3725. Text with fewer than three parts gives 0.
int64_t LVAudioEditControl::getSecondForString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return 0;
    return parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
}

// Enabled and checked always move together, so a button that can be pressed also looks checked.
void LVAudioEditControl::setButtonEnble(QAbstractButton* button, bool on)
{
    button->setEnabled(on);
    button->setChecked(on);
}

// Sets the buttons to the idle state only; it does not touch the player, so callers stop that
// themselves where needed.
void LVAudioEditControl::endPlay()
{
    setButtonEnble(m_palyBtn, true);
    setButtonEnble(m_pauseBtn, false);
    setButtonEnble(m_stopBtn, false);
}

// Called after a change to the cut or fades as well as for typing in a field. It leaves Stop as it
// was, while clickPause enables it.
void LVAudioEditControl::pause()
{
    if (m_pPlayerControl)
        m_pPlayerControl->Pause();
    setButtonEnble(m_palyBtn, true);
    setButtonEnble(m_pauseBtn, false);
}

// The knob goes back to the start of the whole source, not to the start of the cut.
void LVAudioEditControl::stop()
{
    if (m_pPlayerControl)
        m_pPlayerControl->Stop();
    m_slideEditor->setknobValue(m_slideEditor->getMinValue());
    m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));
    endPlay();
}

// Both pointers are borrowed and kept until finish clears them. On false nothing in the dialog or
// the context has been changed.
bool LVAudioEditControl::openEdit(IOVDecoderInterface* source, COVAudioEditContext* context)
{
    if (!source || !context)
        return false;
    const int64_t length = source->GetAudioLength();
    if (length <= 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: the music clip's source has no length; the clip editor does not open.");
        return false;
    }
    m_closing = false;
    // Otherwise filling the fields would pause the player and check for errors against a
    // half-filled dialog.
    m_fadeInText->blockSignals(true);
    m_fadeOutText->blockSignals(true);
    // The fields hold whole seconds, so a fade of 25,000,000 ticks shows as 2.
    m_fadeInText->setText(QString::number(context->getFadeInLength() / 10000000));
    m_fadeOutText->setText(QString::number(context->getFadeOutLength() / 10000000));
    // -1 stands for the end of the source; the labels, the markers and the subtraction below need
    // the real position.
    if (context->getCutEnd() == -1)
        context->setCutEnd(length);
    m_allTime->setText(ConvertTimeToString(length));
    m_startTime->setText(ConvertTimeToString(context->getCutStart()));
    m_endTime->setText(ConvertTimeToString(context->getCutEnd()));
    // Must be set before setStandFadeinfadeOutValue, which reads the cut's length back from this
    // label.
    m_lengthTime->setText(ConvertTimeToString(context->getCutEnd() - context->getCutStart()));

    m_slideEditor->setMinValue(0);
    m_slideEditor->setMaxValue(length);
    m_slideEditor->setknobValue(0);
    // Markers exactly as this clip has them, whatever an earlier clip left: widen first.
    m_slideEditor->setCutStartValue(0);
    m_slideEditor->setCutEndValue(length);
    m_slideEditor->setCutStartValue(context->getCutStart());
    m_slideEditor->setCutEndValue(context->getCutEnd());
    m_slideEditor->setknobValue(context->getCutStart());
    m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));

    if (context->getIsFadeInFadeOut()) {
        m_cheekFade->setChecked(true);
        setShowFade(true);
    } else {
        // The dimmed fields show suggested lengths in place of the clip's stored ones.
        setStandFadeinfadeOutValue();
        m_cheekFade->setChecked(false);
        setShowFade(false);
    }
    m_fadeInText->blockSignals(false);
    m_fadeOutText->blockSignals(false);

    // These three must be set before loadAudioDecode: it writes the fields into the working copy,
    // so a later copy would undo that, and without a decoder it returns before building the mixer.
    m_audioContextTemp = *context;
    m_audioContext = context;
    m_audioDecoder = source;
    loadAudioDecode();
    if (m_pPlayerControl)
        m_pPlayerControl->Seek(context->getCutStart());
    endPlay();
    // Runs after m_audioDecoder is set, since the check for too short a cut is skipped while there
    // is no source.
    upDateErrInfo();
    return true;
}

// exec() blocks until finish calls done(), so the context is already updated, or left alone on
// Cancel, when this returns.
void LVAudioEditControl::StartEdit(IOVDecoderInterface* source, COVAudioEditContext* context)
{
    if (!openEdit(source, context))
        return;
    // The keyboard starts at the first control that takes it, not at
    // whichever the last run left it on.
    for (QWidget* w = m_slideEditor; w; w = w->nextInFocusChain()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
        // OK is last in the tab order. The focus chain is a ring, so without this stop the walk
        // would go round for good if no control could take the focus.
        if (w == m_btnOk)
            break;
    }
    exec();
}

// Builds what the player hears from the working copy. With fades on, the source is laid out as
// three items and only the middle one carries the fades. For a source of 100 s cut from 20 to 60 s
// they start at 0, 20 and 60 s and last 20, 40 and 40 s. Together they span the whole source, so a
// player position is also a slider position.
void LVAudioEditControl::loadAudioDecode()
{
    // Takes in text that is still being typed, for which editingFinished has not come yet.
    getValueFromUI();
    if (!m_audioDecoder)
        return;
    // The mixer's items must not change while the player pulls: unload first.
    if (m_pPlayerControl)
        m_pPlayerControl->UnLoad();
    m_audioMixer.clearAudioItem();
    const int64_t length = m_audioDecoder->GetAudioLength();
    if (m_audioContextTemp.getIsFadeInFadeOut()) {
        const int64_t s = m_audioContextTemp.getCutStart();
        const int64_t e = m_audioContextTemp.getCutEnd();
        COVAudioEditContext before;
        before.setCutEnd(s);
        COVAudioEditContext after;
        after.setCutStart(e);
        after.setCutEnd(length);
        m_audioMixer.addAudioItemForEdit(m_audioDecoder, false, before, 0, s);
        m_audioMixer.addAudioItemForEdit(m_audioDecoder, false, m_audioContextTemp, s, e - s);
        m_audioMixer.addAudioItemForEdit(m_audioDecoder, false, after, e, length - e);
    } else {
        // The whole source as it is, so positions stay source positions.
        m_audioMixer.addAudioItemForEdit(m_audioDecoder, false, COVAudioEditContext(), 0, length);
    }
    // The whole source's length, not the cut's, to match the slider's range.
    m_audioMixer.setLength(length);
    if (m_pPlayerControl)
        m_pPlayerControl->SetPlaySource(&m_audioMixer, nullptr);
}

void LVAudioEditControl::showWarning()
{
    QMessageBox* box = OVBeginAlertSheet(this, tr8("LV_C_WARNING"), tr8("LV_A_TP_HAVE_ERR_INF"), {tr8("LV_C_OK")});
    // A guarded pointer, not a destroyed() handler: the sheet goes with this
    // control's children, after this control's own part is destroyed.
    m_lastWarning = box;
}

// With an error showing, Play only raises the warning.
void LVAudioEditControl::clickPlay()
{
    if (isErrorShown()) {
        // The click has unchecked the button by itself; this puts the checked look back.
        setButtonEnble(m_palyBtn, true);
        showWarning();
        return;
    }
    // Reloading on every Play is what makes changes to the cut and fades since the last one
    // audible.
    loadAudioDecode();
    if (m_pPlayerControl) {
        // Seeks after the load, since that has just given the player its source anew. Starting at
        // the knob also lets Play go on from where Pause left it.
        m_pPlayerControl->Seek(m_slideEditor->getKnobValue());
        m_pPlayerControl->Play();
    }
    setButtonEnble(m_palyBtn, false);
    setButtonEnble(m_pauseBtn, true);
    setButtonEnble(m_stopBtn, true);
}

void LVAudioEditControl::clickPause()
{
    if (m_pPlayerControl)
        m_pPlayerControl->Pause();
    setButtonEnble(m_palyBtn, true);
    setButtonEnble(m_pauseBtn, false);
    setButtonEnble(m_stopBtn, true);
}

void LVAudioEditControl::clickStop()
{
    stop();
}

// Runs on the main thread. The time text is read back from the knob rather than taken from value,
// so the two agree. Positions are dropped while the user holds the knob, or they would pull it
// away from the mouse.
void LVAudioEditControl::processAction(int code, int64_t value)
{
    if (code == OV_PLAYER_MSG_END) {
        m_slideEditor->setknobValue(m_slideEditor->getMinValue());
        m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));
        endPlay();
    } else if (code == OV_PLAYER_MSG_POSITION && !m_isDown.load()) {
        m_slideEditor->setknobValue(value);
        m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));
    }
}

// Runs on the player's worker, so it touches no widget. The code and value are copied out because
// the queued call runs later, when the message may be gone.
void LVAudioEditControl::fnPlayerProgress(OVPlayerMessage* message, void* user)
{
    auto* dialog = static_cast<LVAudioEditControl*>(user);
    if (!message || !dialog)
        return;
    const int code = message->code;
    const int64_t value = message->value;
    OVPerformOnMainThread(dialog, [dialog, code, value] { dialog->processAction(code, value); });
}

void LVAudioEditControl::zkSliderMouseDown(QObject*)
{
    // Dragging a cut marker leaves the flag down, so the knob goes on following playback.
    if (m_slideEditor->getDragType() == OVSliderEdtGeometry::Knob)
        m_isDown = true;
}

// Letting go of the knob changes no cut. After a marker drag the new cut is stored and playback
// pauses, because the loaded mixer still has the old one.
void LVAudioEditControl::zkSliderMouseUp(QObject*)
{
    m_isDown = false;
    const int type = m_slideEditor->getDragType();
    if (type != OVSliderEdtGeometry::Knob)
        setNewCutInfo();
    if (type == OVSliderEdtGeometry::CutStart || type == OVSliderEdtGeometry::CutEnd)
        pause();
}

void LVAudioEditControl::slideAction(QObject*)
{
    if (m_slideEditor->getDragType() != OVSliderEdtGeometry::Knob)
        return;
    m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));
    // While the knob is held only the time text follows it; the player is not made to seek for
    // every step of the drag.
    if (!m_isDown.load() && m_pPlayerControl)
        m_pPlayerControl->Seek(m_slideEditor->getKnobValue());
}

// The slider is the source of the cut: the working copy and the labels are refilled from its
// markers. The length label must be set before upDateErrInfo, which parses it to judge the fades.
void LVAudioEditControl::setNewCutInfo()
{
    m_audioContextTemp.setCutStart(m_slideEditor->getCutStartValue());
    m_audioContextTemp.setCutEnd(m_slideEditor->getCutEndValue());
    m_startTime->setText(ConvertTimeToString(m_audioContextTemp.getCutStart()));
    m_endTime->setText(ConvertTimeToString(m_audioContextTemp.getCutEnd()));
    m_lengthTime->setText(ConvertTimeToString(m_audioContextTemp.getCutEnd() - m_audioContextTemp.getCutStart()));
    upDateErrInfo();
}

void LVAudioEditControl::clickLeft()
{
    // The marker is set first and then read back by setNewCutInfo, so the working copy holds what
    // the slider accepted.
    m_slideEditor->setCutStartValue(m_slideEditor->getKnobValue());
    setNewCutInfo();
    pause();
}

void LVAudioEditControl::clickRight()
{
    m_slideEditor->setCutEndValue(m_slideEditor->getKnobValue());
    setNewCutInfo();
    pause();
}

void LVAudioEditControl::clickRever()
{
    m_slideEditor->setCutStartValue(m_slideEditor->getMinValue());
    m_slideEditor->setCutEndValue(m_slideEditor->getMaxValue());
    setNewCutInfo();
    pause();
}

// Suggests 3 s for each fade when the cut is longer than 5 s, otherwise half the cut in whole
// seconds: 6 gives 3, 5 gives 2 and 1 gives 0. Both fades together therefore never exceed the cut.
void LVAudioEditControl::setStandFadeinfadeOutValue()
{
    const int64_t n = getSecondForString(m_lengthTime->text());
    const int64_t value = n > 5 ? 3 : n / 2;
    m_fadeInText->setText(QString::number(value));
    m_fadeOutText->setText(QString::number(value));
}

void LVAudioEditControl::setShowFade(bool show)
{
    m_fadeInText->setEnabled(show);
    m_fadeOutText->setEnabled(show);
    // Comes after enabling, as a disabled widget cannot take the focus.
    if (show)
        m_fadeInText->setFocus();
}

void LVAudioEditControl::clickCheckFade()
{
    setShowFade(m_cheekFade->isChecked());
    setStandFadeinfadeOutValue();
    // Needed although the fields check themselves: textChanged stays silent when the suggested
    // value equals the text already there, and the check box itself affects the result.
    upDateErrInfo();
    pause();
}

// With fades off only the flag changes; the working copy keeps the fade lengths it had.
void LVAudioEditControl::getValueFromUI()
{
    if (m_cheekFade->isChecked()) {
        m_audioContextTemp.setIsFadeInFadeOut(true);
        m_audioContextTemp.setFadeInLength(m_fadeInText->text().toLongLong() * 10000000);
        m_audioContextTemp.setFadeOutLength(m_fadeOutText->text().toLongLong() * 10000000);
    } else {
        m_audioContextTemp.setIsFadeInFadeOut(false);
    }
}

// Shows the first problem found. Fades are compared in whole seconds as the label shows them: a
// cut of 7.9 s counts as 7, so 4 + 3 passes and 4 + 4 is too long.
void LVAudioEditControl::upDateErrInfo()
{
    const char* key = nullptr;
    // A cut of (almost) nothing cannot be stored as a clip, with or without fades.
    const int64_t cut = m_slideEditor->getCutEndValue() - m_slideEditor->getCutStartValue();
    // The limit is 1,000,000 ticks, a tenth of a second, and is measured on the markers because
    // the label would round that to 0.
    if (m_audioDecoder && cut < kLVMinimumCutTicks) {
        key = "LV_A_TP_HAVE_CUT_TIME_SHORT";
    } else if (m_cheekFade->isChecked()) {
        if (m_fadeInText->text().isEmpty() || m_fadeOutText->text().isEmpty())
            key = "LV_A_TP_HAVE_FADE_TIME_EMPT";
        else if (getSecondForString(m_lengthTime->text()) <
                 m_fadeInText->text().toLongLong() + m_fadeOutText->text().toLongLong())
            key = "LV_A_TP_HAVE_FADE_TIME_LONG";
    }
    if (key) {
        m_errText->setText(tr8(key));
        m_errInfoView->show();
    } else {
        m_errInfoView->hide();
    }
}

// The player is stopped and unloaded before anything is let go. Clearing both pointers ends the
// loan of the caller's objects.
void LVAudioEditControl::finish(bool store)
{
    if (m_pPlayerControl) {
        m_pPlayerControl->Stop();
        m_pPlayerControl->UnLoad();
    }
    m_slideEditor->setknobValue(m_slideEditor->getMinValue());
    m_curTime->setText(ConvertTimeToString(m_slideEditor->getKnobValue()));
    endPlay();
    if (store && m_audioContext)
        *m_audioContext = m_audioContextTemp;
    m_audioContext = nullptr;
    m_audioDecoder = nullptr;
    // Set before done(), so that a close event or reject() arriving from it does not run finish a
    // second time.
    m_closing = true;
    done(store ? QDialog::Accepted : QDialog::Rejected);
}

void LVAudioEditControl::clickOk()
{
    if (isErrorShown()) {
        showWarning();
        return;
    }
    // The cut is already in the working copy; the fade fields are read once more so the stored
    // values match what is on screen.
    getValueFromUI();
    finish(true);
}

void LVAudioEditControl::clickCancel()
{
    finish(false);
}

void LVAudioEditControl::reject()
{
    // Escape and the close box are Cancel.
    if (!m_closing)
        finish(false);
    else
        QDialog::reject();
}

// Does not pass the event on to QDialog, whose handler would call reject().
void LVAudioEditControl::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        finish(false);
    event->accept();
}
