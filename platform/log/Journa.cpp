/*
 * Writes time-stamped messages to a log file named after its opening time, or hands them to a
 * callback in place of the file. OVInitializeLogA opens the file and turns logging on; before
 * that, and after OVDeInitializeLog, messages are dropped. Plain texts go through deliverLocked,
 * formatted ones through Printf_list. One mutex guards the shared state and stays held while the
 * callback runs, so a callback must not call the log again.
 */
#include "Journa.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr size_t kLineSize = 2048;
constexpr size_t kPathSize = 1024;
// Also the smallest buffer GetTimeString accepts.
constexpr size_t kTimeSize = 256;

// The lock is never destroyed, so a close racing with a writer cannot leave
// the writer on a dead mutex.
std::mutex g_csLogFile;
bool m_bInitialize = false;
OVLogCallback g_fnLog = nullptr;
FILE* g_hLogFile = nullptr;
// Shared scratch space, to be touched with the lock held.
char g_szTemp1[kLineSize];
char g_szTemp2[kLineSize];
char g_szPath[kPathSize];

// Needs the lock held and the file open. The terminating zero goes into the file as well: "hi"
// takes 25 bytes of stamp, 2 of text, a newline and a zero, 29 in all. The flush hands each record
// to the system at once, so it outlives a crash of the process.
void writeRecordLocked(const char* text, size_t length)
{
    char stamp[kTimeSize];
    GetTimeString(stamp, sizeof stamp, ::time(nullptr), false);
    static const char tail[2] = {'\n', '\0'};
    // Written in pieces so a message of any length goes out whole without a copy.
    std::fwrite(stamp, 1, std::strlen(stamp), g_hLogFile);
    std::fwrite(text, 1, length, g_hLogFile);
    std::fwrite(tail, 1, sizeof tail, g_hLogFile);
    std::fflush(g_hLogFile);
}

void deliverLocked(const char* text)
{
    if (!m_bInitialize)
        return;
    if (g_fnLog) {
        // The callback gets the bare text here, without stamp or newline, whereas Printf_list
        // gives it the finished line.
        g_fnLog(text);
        return;
    }
    if (g_hLogFile)
        writeRecordLocked(text, std::strlen(text));
}

} // namespace

extern "C" {

// Leaves the buffer untouched if it is null or too small. For a file name the colons become dashes
// and the newline goes, as in "Sun Dec 13 20-20-55 2026"; otherwise the newline becomes the space
// that parts stamp from text.
void GetTimeString(char* buffer, int size, time_t seconds, bool forFileName)
{
    if (!buffer || size < static_cast<int>(kTimeSize))
        return;
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&seconds, &local);
    // Same text as ctime(): "Sun Dec 13 20:20:55 2026\n".
    char text[64];
    if (!asctime_r(&local, text)) {
        buffer[0] = 0;
        return;
    }
    const size_t len = std::strlen(text);
    if (forFileName) {
        for (size_t i = 0; i < len; ++i)
            if (text[i] == ':')
                text[i] = '-';
        if (len > 0 && text[len - 1] == '\n')
            text[len - 1] = 0;
    } else if (len > 0 && text[len - 1] == '\n') {
        text[len - 1] = ' ';
    }
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
}

bool OVInitializeLogA(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_csLogFile);
    // A second call keeps the file already open and ignores its folder.
    if (m_bInitialize)
        return true;
    if (!folder || !*folder)
        return false;
    if (g_hLogFile) {
        std::fclose(g_hLogFile);
        g_hLogFile = nullptr;
    }
    char name[kTimeSize];
    GetTimeString(name, sizeof name, ::time(nullptr), true);
    const size_t folderLen = std::strlen(folder);
    const char* sep = folder[folderLen - 1] == '/' ? "" : "/";
    char path[kPathSize];
    const int n = std::snprintf(path, sizeof path, "%s%s%s.log", folder, sep, name);
    // A path that does not fit is refused, not opened under a shortened name.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        return false;
    // Append, so a second run started in the same second keeps the first run's lines.
    FILE* f = std::fopen(path, "a");
    if (!f)
        return false;
    // State changes after the open has succeeded, so a failure leaves logging off.
    g_hLogFile = f;
    std::memcpy(g_szPath, path, sizeof path);
    m_bInitialize = true;
    return true;
}

bool OVInitializeLogW(const wchar_t* folder)
{
    if (!folder)
        return false;
    char path[kPathSize];
    std::memset(path, 0, sizeof path);
    // Converts by the current locale and fails on a character it can't express. A folder cut at
    // 1023 bytes leaves no room for the file name, so OVInitializeLogA refuses it.
    const size_t n = std::wcstombs(path, folder, kPathSize - 1);
    if (n == static_cast<size_t>(-1))
        return false;
    path[kPathSize - 1] = 0;
    return OVInitializeLogA(path);
}

bool OVInitializeLogEx(OVLogCallback callback)
{
    // Works before or after opening, but does not turn logging on by itself. Null sends messages
    // back to the file.
    std::lock_guard<std::mutex> lock(g_csLogFile);
    g_fnLog = callback;
    return true;
}

void OVDeInitializeLog()
{
    std::lock_guard<std::mutex> lock(g_csLogFile);
    // Returning here keeps a callback that was set before the log was opened; a real close drops
    // it.
    if (!m_bInitialize)
        return;
    if (g_hLogFile) {
        std::fclose(g_hLogFile);
        g_hLogFile = nullptr;
    }
    g_fnLog = nullptr;
    g_szPath[0] = 0;
    m_bInitialize = false;
}

void JournaTextA(const char* message)
{
    if (!message)
        return;
    std::lock_guard<std::mutex> lock(g_csLogFile);
    deliverLocked(message);
}

void JournaTextW(const wchar_t* message)
{
    if (!message)
        return;
    std::lock_guard<std::mutex> lock(g_csLogFile);
    if (!m_bInitialize)
        return;
    std::memset(g_szTemp1, 0, sizeof g_szTemp1);
    // A message with an inexpressible character is dropped whole; a longer one is cut at 2047
    // bytes.
    if (std::wcstombs(g_szTemp1, message, kLineSize - 1) == static_cast<size_t>(-1))
        return;
    g_szTemp1[kLineSize - 1] = 0;
    deliverLocked(g_szTemp1);
}

void OVPrintfTextA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Printf_list(format, args);
    va_end(args);
}

void OVPrintfTextV(const char* format, va_list args)
{
    Printf_list(format, args);
}

void OVPrintfTextW(const wchar_t* format, ...)
{
    if (!format)
        return;
    const size_t wideLen = std::wcslen(format);
    // Sized for the longest encoding of each character, so the format is not cut. Once narrow, it
    // follows the narrow rules: %s takes char text and %ls wide text.
    std::string narrow(wideLen * MB_CUR_MAX + 1, '\0');
    if (std::wcstombs(narrow.data(), format, narrow.size() - 1) == static_cast<size_t>(-1))
        return;
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Printf_list(narrow.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
}

void OVGetLogFilePath(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_csLogFile);
    // Gives an empty string while no log is open.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", g_szPath);
}

} // extern "C"

// Takes the lock itself, so callers must not hold it.
void Printf_list(const char* format, va_list args)
{
    if (!format)
        return;
    std::lock_guard<std::mutex> lock(g_csLogFile);
    if (!m_bInitialize)
        return;
    std::memset(g_szTemp1, 0, sizeof g_szTemp1);
    std::memset(g_szTemp2, 0, sizeof g_szTemp2);
    // Longer texts are cut at the buffer's bound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(g_szTemp1, kLineSize, format, args);
#pragma GCC diagnostic pop
    char stamp[kTimeSize];
    GetTimeString(stamp, sizeof stamp, ::time(nullptr), false);
    // Stamp, text cut to fit, newline and the terminating zero.
    const size_t stampLen = std::strlen(stamp);
    // Two bytes are kept for the newline and the zero. A 25-byte stamp leaves 2048 - 2 - 25 = 2021
    // bytes of text, and the zero then lands on the buffer's last byte.
    const size_t room = kLineSize - 2 - stampLen;
    const size_t textLen = std::min(std::strlen(g_szTemp1), room);
    std::memcpy(g_szTemp2, stamp, stampLen);
    std::memcpy(g_szTemp2 + stampLen, g_szTemp1, textLen);
    const size_t len = stampLen + textLen + 1;
    g_szTemp2[len - 1] = '\n';
    g_szTemp2[len] = 0;
    if (g_fnLog) {
        g_fnLog(g_szTemp2);
        return;
    }
    if (g_hLogFile) {
        // len counts the newline but not the zero; the extra byte writes that too, as
        // writeRecordLocked does.
        std::fwrite(g_szTemp2, 1, len + 1, g_hLogFile);
        std::fflush(g_hLogFile);
    }
}
