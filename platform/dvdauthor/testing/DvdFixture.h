#pragma once
// DVD test helpers: short DVD files made by the video converter, a small
// authored DVD (a menu with three buttons and two titles) made once per
// test process, and a libdvdread read-back of a DVD folder or image.
#include <map>
#include <string>
#include <vector>

namespace dvdfix {

// A DVD program stream of the norm (0 NTSC, 1 PAL) and aspect (0 4:3,
// 1 16:9) made by the converter at folder/name; "" on failure.
std::string makeDvdFile(int norm, int aspect, double seconds, const std::string& folder, const std::string& name,
                        bool withSound = true);

struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};

// The three menu buttons of the small DVD (x, y, width, height in DVD
// pixels); the last one reaches past the right edge.
struct ButtonRect {
    int x, y, width, height;
};
const std::vector<ButtonRect>& smallDvdButtons();
// The same after clamping into a frame of that many lines.
std::vector<Box> smallDvdBoxes(int lines);

struct AuthorEvent {
    unsigned int message;
    int percent;
};
// Authors into folder/DVD a DVD of one menu (the buttons above, jumping to
// title 1, title 2 and title 1) and two 2-s titles; the DVD folder, "" on
// failure. events (may be null) receives the author's reports.
std::string authorSmallDvd(int norm, int aspect, const std::string& folder, std::vector<AuthorEvent>* events);
// authorSmallDvd(PAL, 16:9), made once per process.
const std::string& authoredDvd();

struct DvdInfo {
    bool ok = false;
    std::string error;
    int titles = 0;      // tt_srpt->nr_of_srpts
    int titleSets = 0;   // vmgi_mat->vmg_nr_of_title_sets
    int videoFormat = -1;  // of title set 1: 0 NTSC, 1 PAL
    int aspect = -1;       // of title set 1: 0 4:3, 3 16:9
    int menuPgcs = 0;      // title set 1's menu PGCs holding video (first language unit)
    std::vector<double> menuSeconds;  // playback time of each of those menu PGCs
    std::vector<double> titleSeconds; // playback time of each title PGC
    std::vector<Box> buttons;         // in the first NAV pack of title set 1's menu VOB
    // Every button group of that NAV pack: its display types (btngrN_dsp_ty:
    // bit 0 widescreen, bit 1 letterbox, bit 2 pan-scan, 0 normal 4:3) and its
    // buttons.
    struct ButtonGroup {
        int displayType;
        std::vector<Box> buttons;
    };
    std::vector<ButtonGroup> buttonGroups;
    // Read from the NAV packs of each menu PGC's and title PGC's cells: the
    // picture's span (the last VOBU's end less the first's start) and the
    // longest VOBU, in seconds.
    std::vector<double> menuVideoSeconds;
    std::vector<double> titleVideoSeconds;
    double longestMenuVobu = 0;
    double longestTitleVobu = 0;
    std::string menuLanguage;  // title set 1's first menu language unit
    std::string audioLanguage; // title set 1's first title audio stream
    std::string menuAudioLanguage;
};

// path: a folder holding VIDEO_TS, or an image file (read through its UDF).
DvdInfo readDvd(const std::string& path);

// Files below folder with their sizes, "VIDEO_TS/VTS_01_1.VOB" -> bytes.
std::vector<std::pair<std::string, long long>> listFiles(const std::string& folder);

// Runs a program to its end: its standard output, or "<failed>".
std::string runProgram(const char* program, const std::vector<std::string>& arguments);

// The files of an image as xorriso extracts them: relative path -> bytes
// ("<dir>" for folders); names in lower case when asked (plain ISO 9660
// names come back in capitals).
std::map<std::string, std::string> extractImage(const std::string& image, bool lowerCase = false);

} // namespace dvdfix
