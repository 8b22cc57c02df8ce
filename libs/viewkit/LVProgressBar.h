#pragma once
// A progress bar whose percentage reads where the bar has filled: the light
// title is drawn over the chunk, which the style paints in the selection
// colour, lit towards its top. Main thread only.
class QProgressBar;

// Darkens the bar's own selection colour (hue kept) until the chunk's
// lightest end reads under the title with the margin small text needs.
void LVMakeProgressTitleReadable(QProgressBar* bar);
