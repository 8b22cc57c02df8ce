// The recording sheet over a real host window, fed by the tone input: idle,
// recording and paused.
#include "ExplorerWindowShots.h"
#include "OVSoundCaptureControl.h"

#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using explorershots::settle;
using explorershots::shoot;

TEST(RecordingSheetWindow, IdleRecordingAndPaused)
{
    QWidget host;
    host.setWindowTitle("Zidorazi");
    host.resize(700, 420);
    host.move(80, 60);
    host.show();
    settle(300);

    // The process id in the name keeps test runs at the same time from writing to one file.
    const QString path = QDir::temp().filePath(QStringLiteral("record-window-%1.mp3").arg(QCoreApplication::applicationPid()));
    OVSoundCaptureControl sheet;
    // The tone replaces a real microphone, so the recording needs no capture device.
    sheet.setSoundInputFactory([] { return OVMakeToneInput(); });
    sheet.loadSoundCaptureWnd(path, &host);
    // An assertion that stops the test, since the steps below click the buttons of this window.
    ASSERT_TRUE(sheet.window()->isVisible());
    EXPECT_TRUE(shoot(&host, "recording-sheet-window-idle"));

    sheet.startButton()->click();
    EXPECT_FALSE(sheet.startButton()->isEnabled());
    EXPECT_TRUE(shoot(&host, "recording-sheet-window-recording"));

    sheet.pauseButton()->click();
    EXPECT_TRUE(sheet.startButton()->isEnabled());
    EXPECT_TRUE(sheet.endButton()->isEnabled());
    EXPECT_TRUE(shoot(&host, "recording-sheet-window-paused"));

    // OK is pressed while paused, without the end button first: the recording must still be marked
    // for saving and its file must exist.
    sheet.okButton()->click();
    EXPECT_TRUE(sheet.needSaveRecord());
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(path);
}
