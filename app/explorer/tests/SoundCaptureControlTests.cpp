// The recording sheet with the real capture component fed by a tone input,
// the real catalogue and the real MP3 muxer.
#include "OVSoundCaptureControl.h"
#include "ProgramRun.h"

#include "COVProfileMgr.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"

#include "OVUITestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A tone input that counts the frames it hands out; the limit lets exact
// amounts through.
class CountingInput : public IOVSoundInput {
public:
    // The limit is handed on to the tone input, while the read count stays here. Both are shared
    // pointers, so the test can raise the limit and watch the count while the sheet owns the
    // input.
    CountingInput(std::shared_ptr<std::atomic<int64_t>> limit, std::shared_ptr<std::atomic<int64_t>> read,
                  bool failOpen)
        : m_read(std::move(read))
    {
        OVToneInputOptions options;
        options.limit = std::move(limit);
        options.failOpen = failOpen;
        m_tone = OVMakeToneInput(options);
    }
    bool open(OVCaptrueInfo* info) override { return m_tone->open(info); }
    bool start() override { return m_tone->start(); }
    void stop() override { m_tone->stop(); }
    void close() override { m_tone->close(); }
    void interrupt() override { m_tone->interrupt(); }
    long read(void* buffer, unsigned long frames) override
    {
        // Only positive results are added. A zero or negative result must not move the count,
        // because let() waits for it to equal its target exactly.
        const long n = m_tone->read(buffer, frames);
        if (n > 0)
            *m_read += n;
        return n;
    }

private:
    std::unique_ptr<IOVSoundInput> m_tone;
    std::shared_ptr<std::atomic<int64_t>> m_read;
};

// On a failed decode the defaults stay: ok is false and both numbers are 0, so a test should look
// at ok before the numbers.
struct Decoded {
    bool ok = false;
    double seconds = 0;
    double hertz = 0;
};

// Length and, from the zero crossings of the left channel, the pitch.
Decoded decode(const QString& path)
{
    Decoded out;
    // A file the decoder cannot open gives ok = false instead of a test failure. The closing test
    // relies on this to see that no recording was made.
    COVDecoder d(path.toUtf8().constData());
    if (d.getLastError() != 0)
        return out;
    int64_t frames = 0;
    int64_t crossings = 0;
    int16_t last = 0;
    while (COVAudioFrame* f = d.GetNextAudioFrame()) {
        const auto* p = reinterpret_cast<const int16_t*>(f->GetDataPointer());
        // A sample frame is four bytes, two channels of 16 bits, so a block of 4608 bytes holds
        // 1152 frames. The left channel is then every second value, p[2 * i].
        const int n = f->GetDataSize() / 4;
        for (int i = 0; i < n; ++i) {
            const int16_t v = p[2 * i];
            // Zero counts as positive, so a wave that touches zero on its way up is counted once.
            // `last` lives outside both loops, which keeps a crossing that falls between two
            // blocks.
            if ((last < 0 && v >= 0) || (last >= 0 && v < 0))
                ++crossings;
            last = v;
        }
        frames += n;
        // The samples are read before the frame is signalled as done; p is not used after this.
        f->SignalSemaSucceed();
    }
    out.ok = frames > 0;
    out.seconds = frames / 44100.0;
    // A period has two crossings: 440 Hz over 2 s crosses about 1760 times, and 1760 / 2 / 2 gives
    // 440. The rate of 44100 is assumed here, not read from the file, so a recording at another
    // rate would show a wrong length and pitch.
    out.hertz = out.seconds > 0 ? crossings / 2.0 / out.seconds : 0;
    return out;
}

// Waits while the capture's threads keep working, the main loop's events run.
bool waitFor(const std::function<bool()>& pred)
{
    return zido::test::waitOnWorkers(pred, std::chrono::seconds(60),
                                     [] { QApplication::processEvents(QEventLoop::AllEvents, 5); });
}

struct ButtonState {
    bool start, pause, end;
    const char* image;
};

// The sheet over a host window, recording into a private folder with a
// tone input whose frames the test lets through.
struct Fixture {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // sheet goes while its host and the folder it records into still exist. The counters go before
    // the sheet, but the input holds its own shared pointers to them.
    QTemporaryDir dir;
    QWidget host;
    OVSoundCaptureControl sheet;
    std::shared_ptr<std::atomic<int64_t>> limit;
    std::shared_ptr<std::atomic<int64_t>> read;
    // The factory reads this when it runs, so a test can set it after construction as long as it
    // does so before the start.
    bool failOpen = false;
    int actions = 0;
    Decoded seenByAction;

    Fixture()
    {
        host.resize(500, 300);
        host.show();
        // Every call makes new counters with a limit of 0, so no frame passes until let() raises
        // it, and let() works on the input made last.
        sheet.setSoundInputFactory([this] {
            limit = std::make_shared<std::atomic<int64_t>>(0);
            read = std::make_shared<std::atomic<int64_t>>(0);
            return std::make_unique<CountingInput>(limit, read, failOpen);
        });
        // The file is decoded inside the action, so seenByAction shows what was on disk at that
        // moment. A file completed only afterwards would show up here as missing or too short.
        sheet.setAction([this](QObject*) {
            ++actions;
            seenByAction = decode(path());
        });
        sheet.loadSoundCaptureWnd(path(), &host);
    }
    QString path() const { return dir.filePath(QStringLiteral("record.mp3")); }
    // Lets `frames` more frames through and waits until they were read.
    void let(int64_t frames)
    {
        *limit += frames;
        // Recording must have begun, since limit and read are null until the factory has run. The
        // target is a running total: after 44100 frames, another 44100 on the same counters waits
        // for 88200. A failed ASSERT leaves only this helper, and the calling test goes on.
        const int64_t target = *limit;
        ASSERT_TRUE(waitFor([&] { return read->load() == target; }));
    }
    ButtonState buttons() const
    {
        // The name is turned into one of two literals, so the pointer stays valid after the
        // return. Any name other than pic_recording1 is reported as pic_recording2.
        return {sheet.startButton()->isEnabled(), sheet.pauseButton()->isEnabled(), sheet.endButton()->isEnabled(),
                sheet.startImageName() == "pic_recording1" ? "pic_recording1" : "pic_recording2"};
    }
    QMessageBox* warning() const
    {
        // Hidden boxes are skipped, so one that was already dismissed does not count as a warning.
        // The result is null when none is visible.
        for (QMessageBox* box : sheet.window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
};

void expectButtons(const Fixture& f, ButtonState want, const char* when)
{
    // EXPECT rather than ASSERT, so one wrong button does not hide the others. The image is
    // compared by its text, not by its pointer.
    const ButtonState got = f.buttons();
    EXPECT_EQ(got.start, want.start) << when;
    EXPECT_EQ(got.pause, want.pause) << when;
    EXPECT_EQ(got.end, want.end) << when;
    EXPECT_STREQ(got.image, want.image) << when;
}

// Idle and paused differ only in the end button: a paused recording can still be ended, an idle
// sheet has nothing to end.
constexpr ButtonState kIdle {true, false, false, "pic_recording2"};
constexpr ButtonState kRecording {false, true, true, "pic_recording1"};
constexpr ButtonState kPaused {true, false, true, "pic_recording2"};

} // namespace

TEST(OVSoundCaptureControl, BytesPerBuffer)
{
    struct Case {
        unsigned long frames;
        int format, channels, bytes;
    };
    // Bytes are frames times channels times sample size, with two bytes for format 1 and one for
    // format 0: 1024 * 2 * 2 = 4096, 1000 * 1 * 1 = 1000 and 480 * 1 * 2 = 960.
    for (const Case& c : {Case {1024, 1, 2, 4096}, Case {1000, 0, 1, 1000}, Case {480, 1, 1, 960}})
        EXPECT_EQ(OVSoundCaptureControl::bufferBytes(c.frames, c.format, c.channels), c.bytes)
            << c.frames << " frames, format " << c.format << ", " << c.channels << " channels";
}

TEST(OVSoundCaptureControl, RecordsTwoSecondsOfToneBeforeTheActionRuns)
{
    Fixture f;
    EXPECT_TRUE(f.sheet.window()->isVisible());
    EXPECT_EQ(f.sheet.window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(f.sheet.window()->parentWidget(), &f.host);
    expectButtons(f, kIdle, "opened");
    EXPECT_FALSE(OVSoundCaptureControl::isCaptureActive());

    f.sheet.startButton()->click();
    expectButtons(f, kRecording, "recording");
    EXPECT_TRUE(OVSoundCaptureControl::isCaptureActive());
    // 88200 frames at 44100 a second are the two seconds expected below. The wait makes sure the
    // input has handed them all out before End is clicked.
    f.let(88200);
    f.sheet.endButton()->click();
    expectButtons(f, kIdle, "ended");
    EXPECT_FALSE(OVSoundCaptureControl::isCaptureActive());
    f.sheet.okButton()->click();

    EXPECT_FALSE(f.sheet.window()->isVisible());
    EXPECT_TRUE(f.sheet.needSaveRecord());
    // No events are run between the click on OK and this check, so the action has to run within
    // the click itself, and just once.
    ASSERT_EQ(f.actions, 1);
    ASSERT_TRUE(f.seenByAction.ok);
    // The margin of 0.05 s is 2205 frames, room for the padding that MP3 adds in whole frames of
    // 1152 samples. The pitch may lie between 431.2 and 448.8 Hz.
    EXPECT_NEAR(f.seenByAction.seconds, 2.0, 0.05);
    EXPECT_NEAR(f.seenByAction.hertz, 440.0, 440.0 * 0.02);
}

TEST(OVSoundCaptureControl, PauseContinuesTheFileAndANewRecordingStartsAnother)
{
    Fixture f;
    f.sheet.beginRecord();
    f.let(44100);
    f.sheet.pauseRecord();
    expectButtons(f, kPaused, "paused");
    EXPECT_TRUE(f.sheet.isPausing());
    // The input keeps producing while paused; none of it is recorded.
    std::this_thread::sleep_for(500ms);
    f.sheet.beginRecord();
    expectButtons(f, kRecording, "resumed");
    f.let(44100);
    f.sheet.endRecord();
    Decoded first = decode(f.path());
    ASSERT_TRUE(first.ok);
    // Two parts of 44100 frames make 2 s only if resuming appends; a file begun anew on resume
    // would hold 1 s.
    EXPECT_NEAR(first.seconds, 2.0, 0.05);

    f.sheet.beginRecord();
    f.let(22050);
    f.sheet.endRecord();
    Decoded second = decode(f.path());
    ASSERT_TRUE(second.ok);
    // 22050 frames are 0.5 s. Had the new recording been appended to the old one, the same path
    // would decode to 2.5 s.
    EXPECT_NEAR(second.seconds, 0.5, 0.05);
}

TEST(OVSoundCaptureControl, ClosingSaysWhetherARecordingWaits)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> before;
        bool ok; // OK, else Cancel
        bool keep;
        bool fileThere;
    };
    // Whether to keep a recording and whether a file exists are separate: Cancel after recording
    // leaves the file in place but says there is nothing to save. In the case of OK while
    // recording nobody ends the recording first, so closing must complete the file before the
    // action decodes it.
    const Case cases[] = {
        {"OK while paused", [](Fixture& f) { f.sheet.beginRecord(); f.let(11025); f.sheet.pauseRecord(); }, true,
         true, true},
        {"OK while recording", [](Fixture& f) { f.sheet.beginRecord(); f.let(11025); }, true, true, true},
        {"Cancel after recording", [](Fixture& f) { f.sheet.beginRecord(); f.let(11025); f.sheet.endRecord(); },
         false, false, true},
        {"OK without recording", [](Fixture&) {}, true, false, false},
    };
    for (const Case& c : cases) {
        // A new fixture for each case gives an empty folder and an action count that starts at 0.
        Fixture f;
        c.before(f);
        (c.ok ? f.sheet.okButton() : f.sheet.cancelButton())->click();
        EXPECT_EQ(f.actions, 1) << c.name;
        EXPECT_EQ(f.sheet.needSaveRecord(), c.keep) << c.name;
        EXPECT_FALSE(OVSoundCaptureControl::isCaptureActive()) << c.name;
        EXPECT_EQ(f.seenByAction.ok, c.fileThere) << c.name;
        // 11025 frames are 0.25 s. Without a file there is no length to compare.
        if (c.fileThere) {
            EXPECT_NEAR(f.seenByAction.seconds, 0.25, 0.05) << c.name;
        }
    }
}

// A start that fails leaves idle buttons, a warning, no file and nothing to keep.
TEST(OVSoundCaptureControl, AFailedStartIsNeverARecording)
{
    QTemporaryDir scratch;
    const QString shippedPath = QString::fromLocal8Bit(std::getenv("ZIDORAZI_RESOURCES")) + "/Profilor/formatContext.xml";
    QFile shipped(shippedPath);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << shippedPath.toStdString();
    QByteArray text = shipped.readAll();
    // If the entry were not there, the replacement below would change nothing and the catalogue
    // would still offer the format. Changing only the id keeps the XML well formed while a lookup
    // of 504 finds no entry.
    ASSERT_TRUE(text.contains("id=\"504\""));
    text.replace("id=\"504\"", "id=\"594\"");
    const QString without504 = scratch.filePath("formatContext.xml");
    zido::test::writeFile(without504.toStdString(), text.toStdString());
    // Declared outside the loop because the sheet is given a pointer to it, so it has to outlive
    // the fixture.
    COVProfileMgr catalogue(without504.toUtf8().constData());

    for (const char* why : {"no audio format", "input fails to open"}) {
        Fixture f;
        // Compared as a std::string, since == on two const char pointers would compare addresses.
        if (std::string(why) == "no audio format")
            f.sheet.setFormatCatalogue(&catalogue);
        else
            f.failOpen = true;
        f.sheet.startButton()->click();
        expectButtons(f, kIdle, why);
        EXPECT_FALSE(f.sheet.isRecorded()) << why;
        EXPECT_FALSE(OVSoundCaptureControl::isCaptureActive()) << why;
        EXPECT_FALSE(QFile::exists(f.path())) << why;
        // The click on Start has already returned while the box is still open, so the warning must
        // be shown without blocking. A box run with exec() would hold the test up in the click.
        QMessageBox* warning = f.warning();
        ASSERT_NE(warning, nullptr) << why;
        EXPECT_TRUE(warning->text().startsWith("The recording could not be started")) << why;
        warning->button(QMessageBox::Ok) ? warning->button(QMessageBox::Ok)->click() : warning->buttons().first()->click();
        f.sheet.okButton()->click();
        EXPECT_FALSE(f.sheet.needSaveRecord()) << why;
        EXPECT_FALSE(QFile::exists(f.path())) << why;
    }
}

TEST(OVSoundCaptureControl, DestroyingTheSheetWhileRecordingLeavesACompleteFile)
{
    // The recording goes to a folder outside the fixture, because the fixture's own folder is
    // removed with it before the file can be decoded.
    QTemporaryDir dir;
    const QString path = dir.filePath("record.mp3");
    {
        Fixture f;
        f.sheet.setCapturePath(path);
        f.sheet.beginRecord();
        f.let(22050);
        // Fixture members go in reverse order: the sheet while recording.
    }
    const Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(d.seconds, 0.5, 0.05);
    EXPECT_FALSE(OVSoundCaptureControl::isCaptureActive());
}

TEST(OVSoundCaptureControl, RendersIdleRecordingAndPaused)
{
    // Each state is drawn from the window's own rendering; a button's look is
    // the part of the picture it covers.
    Fixture f;
    struct Shot {
        QImage start, pause, end;
    };
    auto shoot = [&](const char* name) {
        ovtest::processEvents();
        const QImage image = ovtest::renderWidget(f.sheet.window());
        // The lambdas return values, and gtest allows ASSERT only in functions that return void,
        // hence EXPECT here.
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), f.sheet.window()->size()) << name;
        EXPECT_FALSE(ovtest::saveRendering(image, name).isEmpty()) << name;
        auto part = [&](QPushButton* b) {
            EXPECT_TRUE(b->isVisible()) << name;
            // The button's corner is mapped to window coordinates because the picture covers the
            // whole window. That the two sizes agree is checked above.
            return image.copy(QRect(b->mapTo(f.sheet.window(), QPoint(0, 0)), b->size()));
        };
        return Shot {part(f.sheet.startButton()), part(f.sheet.pauseButton()), part(f.sheet.endButton())};
    };
    const Shot idle = shoot("recording-sheet-idle");
    f.sheet.beginRecord();
    const Shot recording = shoot("recording-sheet-recording");
    f.let(4410);
    f.sheet.pauseRecord();
    const Shot paused = shoot("recording-sheet-paused");
    f.sheet.Cancel();

    // Recording shows the other start picture and enables pause and end;
    // pausing gives back the idle start picture and pause, and keeps end.
    EXPECT_NE(recording.start, idle.start);
    EXPECT_NE(recording.pause, idle.pause);
    EXPECT_NE(recording.end, idle.end);
    EXPECT_EQ(paused.start, idle.start);
    EXPECT_EQ(paused.pause, idle.pause);
    EXPECT_EQ(paused.end, recording.end);
    // The start button shows a picture at all: its middle is not one flat colour.
    for (const QImage* start : {&idle.start, &recording.start}) {
        QSet<QRgb> colours;
        // Only the middle half is looked at, which leaves out the button's border: for a height of
        // 40, rows 10 to 29.
        for (int y = start->height() / 4; y < start->height() * 3 / 4; ++y)
            for (int x = start->width() / 4; x < start->width() * 3 / 4; ++x)
                colours.insert(start->pixel(x, y));
        EXPECT_GT(colours.size(), 2);
    }
}

// The sheet outlives the windows it is shown on.
TEST(OVSoundCaptureControl, OpensAgainAfterItsHostWindowHasGone)
{
    QTemporaryDir dir;
    OVSoundCaptureControl sheet;
    sheet.setSoundInputFactory([] { return OVMakeToneInput(); });
    int actions = 0;
    sheet.setAction([&](QObject*) { ++actions; });
    for (int round = 0; round < 2; ++round) {
        auto host = std::make_unique<QWidget>();
        host->show();
        sheet.loadSoundCaptureWnd(dir.filePath("record.mp3"), host.get());
        ASSERT_TRUE(sheet.window()->isVisible()) << round;
        sheet.Cancel();
        // Deleting a QWidget deletes its children too, so a window still owned by this host would
        // go with it. The next round must find the sheet able to open on a new host.
        host.reset();
        ASSERT_NE(sheet.window(), nullptr) << round;
    }
    EXPECT_EQ(actions, 2);
}
