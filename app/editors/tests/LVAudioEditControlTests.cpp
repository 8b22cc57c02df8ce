/*
 * Drives the audio clip dialog through its slots, fields and keys and checks the player it
 * controls and the settings it writes back. Most tests build a Dialog, whose player is a scripted
 * FakePlayer, open it on a fake source of a chosen length with settings from clip(), and then
 * compare slider, texts, player log and settings. openEdit returns at once, so those tests call
 * the click handlers directly; the keyboard test uses StartEdit, which blocks until the dialog
 * closes. One test runs a real player on silent output over a WAV file.
 */
#include "FakePlayer.h"
#include "LVAudioEditControl.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"
#include "SlideshowFixture.h"
#include "testing/OVFakeSource.h"

#include <OVCodecs/COVDecoder.h>
#include <OVCoreLib/COVLocalizedStrings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Times here are ticks, 10,000,000 to the second, so 990000 ticks are 99 ms.
constexpr int64_t kSecond = 10000000;

std::unique_ptr<OVFakeSource> sourceOf(int64_t ticks)
{
    OVFakeSourceConfig config;
    config.videoLength = 0;
    config.audioLength = ticks;
    return std::make_unique<OVFakeSource>(config);
}

// Fading is off by default, yet the stored fade lengths are still 3 s each; the default-fade test
// relies on this to tell a stored length from a computed one.
COVAudioEditContext clip(int64_t start, int64_t end, bool fade = false, int64_t fadeIn = 3 * kSecond,
                         int64_t fadeOut = 3 * kSecond)
{
    COVAudioEditContext c;
    c.setFadeInLength(fadeIn);
    c.setFadeOutLength(fadeOut);
    c.setCutEnd(end);
    c.setCutStart(start);
    c.setIsFadeInFadeOut(fade);
    return c;
}

// Pairs the dialog with the fake player it asked for. The creator lambda stores the player through
// the captured this, so a Dialog has to stay where it was built. The player pointer is only
// borrowed: Dialog itself never deletes it.
struct Dialog {
    edtest::FakePlayer* player = nullptr;
    std::unique_ptr<LVAudioEditControl> dialog;
    Dialog()
    {
        dialog = std::make_unique<LVAudioEditControl>(nullptr, [this](const OVPlayerParam& param) {
            player = new edtest::FakePlayer(param);
            return player;
        });
    }
    LVAudioEditControl* operator->() { return dialog.get(); }
};

// Compares the five values that clip() sets, which is how the tests prove that a cancelled or
// refused edit left the clip alone.
bool sameSettings(const COVAudioEditContext& a, const COVAudioEditContext& b)
{
    return a.getCutStart() == b.getCutStart() && a.getCutEnd() == b.getCutEnd() &&
           a.getIsFadeInFadeOut() == b.getIsFadeInFadeOut() && a.getFadeInLength() == b.getFadeInLength() &&
           a.getFadeOutLength() == b.getFadeOutLength();
}

} // namespace

// Tests and screen readers find the dialog's controls by their names; none is left unnamed.
TEST(LVAudioEditControl, ControlsAreNamedForTestsAndScreenReaders)
{
    Dialog d;
    EXPECT_EQ(d->objectName(), QStringLiteral("LVAudioEditWindow"));
    EXPECT_EQ(d->accessibleName(), d->windowTitle());
    // The OK and Cancel texts come from the string table, with the & that marks the shortcut
    // letter removed, since a screen reader should not get it.
    const std::pair<const char*, QString> expected[] = {
        {"LVAudioEditSlider", "Position and cut"},
        {"LVAudioEditPlayButton", "Play"},
        {"LVAudioEditStopButton", "Stop"},
        {"LVAudioEditSetStartButton", "Set Start"},
        {"LVAudioEditSetEndButton", "Set End"},
        {"LVAudioEditWholeButton", "Whole"},
        {"LVAudioEditFadeCheck", "Fade in and out"},
        {"LVAudioEditFadeInField", "Fade in seconds"},
        {"LVAudioEditFadeOutField", "Fade out seconds"},
        {"LVAudioEditCutText", "Cut"},
        {"LVAudioEditOkButton", QString::fromUtf8(OVLocalizedString("LV_C_OK")).remove('&')},
        {"LVAudioEditCancelButton", QString::fromUtf8(OVLocalizedString("LV_C_CANCEL")).remove('&')},
    };
    for (const auto& [name, accessible] : expected) {
        const QList<QWidget*> found = d->findChildren<QWidget*>(QString::fromLatin1(name));
        // Exactly one match is required, so a name given to two controls fails as well as a
        // missing one.
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_FALSE(accessible.isEmpty()) << name;
        EXPECT_EQ(found.front()->accessibleName(), accessible) << name;
    }
    // This sweep catches controls that the table above leaves out, such as the Pause button: a
    // button, line edit or slider needs both names.
    for (QWidget* w : d->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<OVSliderEdt*>(w)) {
            EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
}

TEST(LVAudioEditControl, OpeningShowsTheClipsOwnCut)
{
    auto source = sourceOf(60 * kSecond);
    Dialog d;
    EXPECT_EQ(d.player->param().window, nullptr); // sound only

    // Cut end -1 opens at the source's end and OK stores it.
    COVAudioEditContext toEnd = clip(2 * kSecond, -1);
    ASSERT_TRUE(d->openEdit(source.get(), &toEnd));
    EXPECT_EQ(d->slider()->getCutEndValue(), 60 * kSecond);
    EXPECT_EQ(d->slider()->getMaxValue(), 60 * kSecond);
    // The knob opens at the cut start, not at the beginning of the source.
    EXPECT_EQ(d->slider()->getKnobValue(), 2 * kSecond);
    EXPECT_EQ(d->timeText(0)->text(), "00:01:00");
    d->clickOk();
    EXPECT_EQ(toEnd.getCutEnd(), 60 * kSecond);

    // A later clip whose cut lies before the previous clip's start shows its own markers.
    COVAudioEditContext late = clip(40 * kSecond, 50 * kSecond);
    // The same dialog is reopened for each clip, so markers left from the 40 s to 50 s cut would
    // show up in the 5 s to 10 s one.
    ASSERT_TRUE(d->openEdit(source.get(), &late));
    d->clickCancel();
    COVAudioEditContext early = clip(5 * kSecond, 10 * kSecond);
    ASSERT_TRUE(d->openEdit(source.get(), &early));
    EXPECT_EQ(d->slider()->getCutStartValue(), 5 * kSecond);
    EXPECT_EQ(d->slider()->getCutEndValue(), 10 * kSecond);
    ovtest::saveRendering(ovtest::renderWidget(d.dialog.get()), "audio_clip_dialog");

    // Cancel after moving the markers leaves the settings.
    const COVAudioEditContext before = early;
    d->slider()->setknobValue(7 * kSecond);
    // clickLeft takes the knob position as the new cut start. The change goes to the working copy
    // first, which is why Cancel can drop it: the copy says 7 s while the clip keeps 5 s.
    d->clickLeft();
    EXPECT_EQ(d->workingCopy().getCutStart(), 7 * kSecond);
    d->clickCancel();
    EXPECT_TRUE(sameSettings(early, before));
    // Closing has to end with the player released, so that it keeps no hold on the clip's sound.
    EXPECT_EQ(d.player->log.last(), "UnLoad");

    // Nothing opens without a source, settings, or a source of no length.
    auto empty = sourceOf(0);
    COVAudioEditContext c = clip(0, -1);
    EXPECT_FALSE(d->openEdit(nullptr, &c));
    EXPECT_FALSE(d->openEdit(source.get(), nullptr));
    EXPECT_FALSE(d->openEdit(empty.get(), &c));
}

TEST(LVAudioEditControl, DefaultFadesFollowTheCutLength)
{
    auto source = sourceOf(60 * kSecond);
    struct Case {
        int64_t seconds;
        const char* fade;
    };
    // The expected values fit half the cut in whole seconds, at most 3: a 5 s cut gives 2, a 20 s
    // cut gives 3. For the 1 s cut the field shows 0 although the clip stores 3 s, so with fading
    // off the stored length is not what is shown.
    for (const Case& c : {Case{1, "0"}, Case{4, "2"}, Case{5, "2"}, Case{6, "3"}, Case{20, "3"}}) {
        Dialog d;
        COVAudioEditContext settings = clip(0, c.seconds * kSecond);
        ASSERT_TRUE(d->openEdit(source.get(), &settings));
        EXPECT_EQ(d->fadeInField()->text(), c.fade) << c.seconds;
        EXPECT_EQ(d->fadeOutField()->text(), c.fade) << c.seconds;
        EXPECT_FALSE(d->fadeInField()->isEnabled());
        // Toggling the check box resets both fields to the default.
        d->fadeCheck()->setChecked(true);
        // setChecked emits toggled but not clicked, so the click handler is called by hand.
        d->clickCheckFade();
        // None of the cases has 1 as its default, so the reset below cannot pass by chance.
        d->fadeInField()->setText("1");
        d->fadeCheck()->setChecked(false);
        d->clickCheckFade();
        EXPECT_EQ(d->fadeInField()->text(), c.fade) << c.seconds;
    }
}

TEST(LVAudioEditControl, CheckRefusesBadFadesAndCutsAndOnlyWarns)
{
    auto source = sourceOf(60 * kSecond);
    struct Case {
        const char* name;
        int64_t cutTicks;
        bool fade;
        const char* in;
        const char* out;
        const char* key; // null: no error
    };
    // The two fades together may fill the cut but not exceed it: 3 + 3 is over 5 s, 2 + 3 is
    // exactly 5 s and passes. The shortest cut accepted is 100 ms, and that limit holds with
    // fading on or off.
    const Case cases[] = {
        {"fades longer than the cut", 5 * kSecond, true, "3", "3", "LV_A_TP_HAVE_FADE_TIME_LONG"},
        {"fades that fit", 5 * kSecond, true, "2", "3", nullptr},
        {"an empty field", 5 * kSecond, true, "", "3", "LV_A_TP_HAVE_FADE_TIME_EMPT"},
        {"no cut, fading on", 0, true, "0", "0", "LV_A_TP_HAVE_CUT_TIME_SHORT"},
        {"no cut, fading off", 0, false, "0", "0", "LV_A_TP_HAVE_CUT_TIME_SHORT"},
        {"99 ms, fading on", 990000, true, "0", "0", "LV_A_TP_HAVE_CUT_TIME_SHORT"},
        {"99 ms, fading off", 990000, false, "0", "0", "LV_A_TP_HAVE_CUT_TIME_SHORT"},
        {"100 ms, fading off", 1000000, false, "0", "0", nullptr},
    };
    for (const Case& c : cases) {
        Dialog d;
        // Opens with a valid 10 s cut and no fades; the case's values are put in afterwards, as a
        // user's edits would be.
        COVAudioEditContext settings = clip(10 * kSecond, 20 * kSecond, c.fade, 0, 0);
        const COVAudioEditContext before = settings;
        ASSERT_TRUE(d->openEdit(source.get(), &settings)) << c.name;
        d->slider()->setCutEndValue(10 * kSecond + c.cutTicks);
        // The marker and fields are set from code, so the steps that take them over are called by
        // hand, with upDateErrInfo last, once every value is in place.
        d->setNewCutInfo();
        d->fadeCheck()->setChecked(c.fade);
        d->setShowFade(c.fade);
        d->fadeInField()->setText(c.in);
        d->fadeOutField()->setText(c.out);
        d->upDateErrInfo();
        EXPECT_EQ(d->isErrorShown(), c.key != nullptr) << c.name;
        if (!c.key)
            continue;
        EXPECT_EQ(d->errorText()->text(), QString::fromUtf8(OVLocalizedString(c.key))) << c.name;
        // A text equal to its own key means the table has no entry for it; the comparison above
        // alone would not notice that.
        EXPECT_NE(d->errorText()->text(), QString::fromLatin1(c.key)) << "text missing from the table";
        // Clears the calls made while opening, so that the log shows only what clickPlay does.
        d.player->log.clear();
        d->clickPlay();
        EXPECT_FALSE(d.player->log.contains("Play")) << c.name;
        ASSERT_NE(d->lastWarning(), nullptr) << c.name;
        d->clickOk();
        EXPECT_TRUE(d->isVisible() || d->result() != QDialog::Accepted) << c.name;
        // A refused OK must leave the clip exactly as it was before opening, with none of the
        // edits stored.
        EXPECT_TRUE(sameSettings(settings, before)) << c.name;
        // The warning does not block, since clickPlay and clickOk have returned. It is closed
        // here, before this case's Dialog is destroyed.
        if (auto* box = qobject_cast<QMessageBox*>(d->lastWarning()))
            box->done(0);
        ovtest::processEvents();
    }
}

TEST(LVAudioEditControl, PlaysItsOwnMixerNeverTheSource)
{
    auto source = sourceOf(60 * kSecond);
    Dialog d;
    COVAudioEditContext settings = clip(10 * kSecond, 20 * kSecond, true, 2 * kSecond, 2 * kSecond);
    int itemsAtUnload = -1;
    const COVAudioMixer* mixer = &d->mixer();
    ASSERT_TRUE(d->openEdit(source.get(), &settings));
    EXPECT_EQ(d.player->source, mixer);
    ASSERT_EQ(mixer->getItemCount(), 3);
    // Each row is a start and a length. The 60 s source is split at the cut into 0 to 10, 10 to 20
    // and 20 to 60 s, so the parts add up to the whole length.
    const int64_t expected[3][2] = {{0, 10 * kSecond}, {10 * kSecond, 10 * kSecond}, {20 * kSecond, 40 * kSecond}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mixer->getItem(i)->getStartTime(), expected[i][0]) << i;
        EXPECT_EQ(mixer->getItem(i)->getKeepTime(), expected[i][1]) << i;
        EXPECT_NE(mixer->getItem(i)->getDecode(), source.get()) << i;
    }
    EXPECT_EQ(const_cast<COVAudioMixer&>(d->mixer()).GetFileLength(), 60 * kSecond);

    // Fading off: one item of the whole source. The player lets go of the mixer before it changes.
    d.player->onUnLoad = [&] { itemsAtUnload = mixer->getItemCount(); };
    d->fadeCheck()->setChecked(false);
    d->clickCheckFade();
    d->clickPlay();
    // The hook ran inside UnLoad and still saw three items, so the mixer was rebuilt only after
    // the player had let go of it.
    EXPECT_EQ(itemsAtUnload, 3);
    ASSERT_EQ(mixer->getItemCount(), 1);
    EXPECT_EQ(mixer->getItem(0)->getStartTime(), 0);
    EXPECT_EQ(mixer->getItem(0)->getKeepTime(), 60 * kSecond);
    EXPECT_EQ(d.player->source, mixer);
    const QStringList log = d.player->log;
    // Compares the last occurrence of each, because opening the clip has already logged calls of
    // its own.
    EXPECT_LT(log.lastIndexOf("UnLoad"), log.lastIndexOf("SetPlaySource"));
    EXPECT_FALSE(d->playButton()->isEnabled());
    EXPECT_TRUE(d->pauseButton()->isEnabled());

    // Reports: positions move the knob; the end puts it at the start with Play on.
    d.player->report(OV_PLAYER_MSG_POSITION, 15 * kSecond);
    // The event loop runs before the checks, so the dialog may handle a report later than the call
    // that delivered it.
    ovtest::processEvents();
    EXPECT_EQ(d->slider()->getKnobValue(), 15 * kSecond);
    EXPECT_EQ(d->timeText(4)->text(), "00:00:15");
    d.player->report(OV_PLAYER_MSG_END);
    ovtest::processEvents();
    // The end sends the knob to 0, the start of the source, and not to the cut start at 10 s.
    EXPECT_EQ(d->slider()->getKnobValue(), 0);
    EXPECT_TRUE(d->playButton()->isEnabled());
    d->clickOk();
    EXPECT_FALSE(settings.getIsFadeInFadeOut());
}

TEST(LVAudioEditControl, FadeFieldsTakeDigitsAndTimesConvert)
{
    Dialog d;
    QLineEdit* in = d->fadeInField();
    // No clip is open here, so the field is enabled by hand; a disabled one would ignore the keys.
    in->setEnabled(true);
    in->clear();
    for (Qt::Key k : {Qt::Key_Minus, Qt::Key_3})
        ovtest::keyPress(in, k, {}, k == Qt::Key_Minus ? QStringLiteral("-") : QStringLiteral("3"));
    EXPECT_EQ(in->text(), "3");
    ovtest::keyPress(in, Qt::Key_X, {}, QStringLiteral("x"));
    EXPECT_EQ(in->text(), "3");
    // 37230000000 ticks are 3723 s, which is 3600 + 2 * 60 + 3.
    EXPECT_EQ(LVAudioEditControl::ConvertTimeToString(37230000000), "01:02:03");
    EXPECT_EQ(LVAudioEditControl::getSecondForString("01:02:03"), 3723);
    EXPECT_EQ(LVAudioEditControl::getSecondForString(""), 0);
}

TEST(LVAudioEditControl, RealPlayerFollowsTheSourceFromTheCutStart)
{
    modeltest::SlideshowFixture fx;
    const std::string path = fx.folder + "/tone.wav";
    ASSERT_TRUE(modeltest::writeConstantWav(path, 4, 3000));
    COVDecoder source(path.c_str());
    ASSERT_TRUE(source.StartDecoder());
    LVAudioEditControl dialog(nullptr, [](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    });
    COVAudioEditContext settings = clip(2 * kSecond, 3 * kSecond, true, 0, 0);
    ASSERT_TRUE(dialog.openEdit(&source, &settings));
    dialog.clickPlay();
    std::vector<int64_t> knobs;
    // Polls the knob and records each new value until Play is enabled again, which marks the end
    // of playback.
    ovtest::waitUntil([&] {
        const int64_t k = dialog.slider()->getKnobValue();
        if (knobs.empty() || knobs.back() != k)
            knobs.push_back(k);
        return dialog.playButton()->isEnabled();
    }, 5000);
    ASSERT_GE(knobs.size(), 3u);
    // The first recorded value may predate playback, so the second is the one checked, with a
    // tenth of a second of tolerance before the cut start.
    EXPECT_GE(knobs[1], 2 * kSecond - kSecond / 10);
    // The last value is left out because the knob jumps back to 0 at the end. With 2.0, 2.1, 2.2,
    // 0 only 2.2 is compared with 2.1.
    for (size_t i = 2; i + 1 < knobs.size(); ++i)
        EXPECT_GE(knobs[i], knobs[i - 1]);
    EXPECT_TRUE(dialog.playButton()->isEnabled());
    EXPECT_EQ(dialog.slider()->getKnobValue(), 0);
    dialog.clickCancel();
}

// The dialog from the keyboard alone: Tab starts at its first control and
// visits every enabled one in reading order, each showing its focus; Return
// ends it as OK does (the typed fade is kept), Escape as Cancel does.
TEST(LVAudioEditControl, KeyboardWalkAndReturnOrEscape)
{
    auto source = sourceOf(60 * kSecond);
    const char* const reading[] = {"LVAudioEditSlider", "LVAudioEditPlayButton",     "LVAudioEditPauseButton",  "LVAudioEditStopButton",
                                   "LVAudioEditSetStartButton", "LVAudioEditSetEndButton", "LVAudioEditWholeButton",
                                   "LVAudioEditFadeCheck",      "LVAudioEditFadeInField",  "LVAudioEditFadeOutField",
                                   "LVAudioEditCancelButton",   "LVAudioEditOkButton"};
    struct Case {
        const char* name;
        Qt::Key closing;
        int64_t fadeInAfter; // what the clip holds afterwards
    };
    // The clip starts with a 2 s fade and 1 is typed: the OK keys store 1 s, Escape keeps 2 s.
    const Case cases[] = {{"Return is OK", Qt::Key_Return, 1 * kSecond},
                          {"Enter is OK", Qt::Key_Enter, 1 * kSecond},
                          {"Escape is Cancel", Qt::Key_Escape, 2 * kSecond}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        COVAudioEditContext settings = clip(10 * kSecond, 20 * kSecond, true, 2 * kSecond, 2 * kSecond);
        bool walked = false;
        // StartEdit below does not return until the dialog closes, so the walk is queued first and
        // runs inside the dialog's own event loop. The locals captured by reference outlive it for
        // the same reason.
        QTimer::singleShot(0, [&] {
            QWidget* window = d.dialog.get();
            ovtest::waitUntil([&] { return window->isVisible(); }, 5000);
            QApplication::setActiveWindow(window);
            QStringList expected;
            // Controls disabled at this moment are left out, since Tab passes over them.
            for (const char* name : reading)
                if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(name)); w && w->isEnabled())
                    expected << QString::fromLatin1(name);
            const std::vector<ovtest::FocusStop> stops = ovtest::tabWalk(window);
            QStringList visited;
            for (const ovtest::FocusStop& s : stops) {
                const QString name = s.control ? ovtest::namedControl(s.control)->objectName() : QString();
                visited << name;
                // Focus must be visible: the pictures with and without it have to differ by more
                // than 20 pixels.
                EXPECT_GT(ovtest::differingPixels(s.focused, s.unfocused), 20) << name.toStdString();
            }
            EXPECT_EQ(visited, expected);
            if (c.closing == Qt::Key_Return && !stops.empty())
                ovtest::saveRendering(window->grab().toImage(), QStringLiteral("audio-clip-dialog-focus"));
            // To the fade-in field by Tab, a new value typed, then the closing key.
            for (int i = 0; i < 20 && window->focusWidget() != d->fadeInField(); ++i)
                ovtest::typeKey(window, Qt::Key_Tab);
            EXPECT_EQ(window->focusWidget(), d->fadeInField());
            // Selects the old text, so that typing 1 replaces the 2 instead of adding to it.
            ovtest::typeKey(window, Qt::Key_A, Qt::ControlModifier);
            ovtest::typeKey(window, Qt::Key_1);
            walked = true;
            ovtest::typeKey(window, c.closing);
            if (ovtest::waitUntil([&] { return !window->isVisible(); }, 3000))
                return;
            // Without this fallback a key that fails to close the dialog would leave StartEdit
            // waiting forever.
            ADD_FAILURE() << "the key did not end the dialog";
            d->clickCancel();
        });
        d->StartEdit(source.get(), &settings);
        // Proves that the queued walk got as far as the closing key; otherwise its checks could be
        // skipped unnoticed.
        EXPECT_TRUE(walked);
        EXPECT_EQ(settings.getFadeInLength(), c.fadeInAfter);
    }
}
