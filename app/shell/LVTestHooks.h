#pragma once
// Hooks for the real-window tests, read from the environment:
// ZIDORAZI_TEST_SNAPSHOT_DIR: a PNG of each top-level window, written once
//   it has been shown and painted, named after the window's object name;
//   the last one is taken once the application has settled (the launch
//   work done, every thumbnail asked for arrived).
// ZIDORAZI_TEST_QUIT_AFTER_MS: a quit request no sooner than that many
//   milliseconds after the main window is shown, and with pictures asked
//   for, once they are taken in the settled state; or a press of the
//   start-up window's Quit that many milliseconds after that window is
//   shown (and grabbed).
// ZIDORAZI_TEST_OPEN: "about" or "thumbnails" opens the About window or the
//   thumbnail chooser shortly after the main window is shown.
// Without the variables nothing is installed.
class LVVozudodivControl;
class Lumi_VistaAppDelegate;

void LVInstallTestHooks(LVVozudodivControl* control, Lumi_VistaAppDelegate* delegate);
