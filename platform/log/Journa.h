#pragma once
// Journa: the process's text log. One file per run in a folder given at start,
// named after the moment it was opened; one time-stamped record per message.
// Every record ends with a newline byte followed by a zero byte. All calls are
// thread-safe: one process-wide mutex serialises opening, writing and closing.
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <cwchar>

#define JOURNA_EXPORT __attribute__((visibility("default")))

extern "C" {

typedef void (*OVLogCallback)(const void* text);

// Opens the log file in folder. True when open (also when it already was: the
// first folder stays in use); false for a null or empty folder, a path that is
// too long, or a file that cannot be created.
JOURNA_EXPORT bool OVInitializeLogA(const char* folder);
JOURNA_EXPORT bool OVInitializeLogW(const wchar_t* folder);
// Diverts messages to a procedure of the caller's (null removes it). Only has
// effect while the log is open. The callback runs with the log lock held and
// must not log again.
JOURNA_EXPORT bool OVInitializeLogEx(OVLogCallback callback);
// Closes the file and clears the callback; later messages are dropped.
JOURNA_EXPORT void OVDeInitializeLog();

// One record holding the message unchanged; user text is never a format.
JOURNA_EXPORT void JournaTextA(const char* message);
JOURNA_EXPORT void JournaTextW(const wchar_t* message);

JOURNA_EXPORT void OVPrintfTextA(const char* format, ...) __attribute__((format(printf, 1, 2)));
JOURNA_EXPORT void OVPrintfTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
JOURNA_EXPORT void OVPrintfTextW(const wchar_t* format, ...);

// Writes the ctime text of the given second into buffer (at least 256 bytes,
// otherwise nothing happens). forFileName: ':' becomes '-' and the newline is
// dropped; otherwise the newline becomes a blank.
JOURNA_EXPORT void GetTimeString(char* buffer, int size, time_t seconds, bool forFileName);

// Path of the file currently open, empty when closed (for the application's
// "show log" needs and for tests). Copies at most size-1 bytes.
JOURNA_EXPORT void OVGetLogFilePath(char* buffer, int size);

} // extern "C"

// Common body of the formatted writers; C++ linkage on purpose.
JOURNA_EXPORT void Printf_list(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
