#pragma once
// Return and Enter press the push or tool button that has the keyboard focus,
// as Space does, in every window: Qt leaves them to a dialog's default button
// (or to nothing) unless the button is its dialog's auto-default. Main thread only.

// Installs the rule for the whole application, once; later calls do nothing.
void LVReturnPressesFocusedButton();
