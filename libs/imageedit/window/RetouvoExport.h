#pragma once
// The window's classes are built with hidden visibility; what the
// application and the tests use is exported by name.
#define RETOUVO_WINDOW_EXPORT __attribute__((visibility("default")))
