#pragma once
// Multiplexes a menu page's button subpicture into its DVD menu file, over
// the spumux program.
//
// One menu at a time: BeginSpumux, then the buttons (numbered from 1 in the
// order added; the DVD author's menu buttons refer to them in that order),
// EndAddButton with the frame size, DoSpumux, EndSpumux. The caller
// serialises the whole sequence (the singleton holds one menu's buttons).
//
// DoSpumux writes, into a private folder, a highlight and a select picture of
// the frame size (transparent, a 3-pixel outline around each button, at most
// three colours plus transparency) and the control file, then runs
// `spumux -m dvd -s 0` with the input file as standard input and a new output
// file as standard output. Buttons are clamped into the frame with even top
// and bottom lines; an empty button becomes a 2 x 2 button at its clamped
// place, so the numbering still matches the author's buttons.
//
// A widescreen menu gets a second stream (-s 1) for a 4:3 set that letterboxes
// the picture: the same buttons moved to where the letterboxed picture shows
// them (the DVD author maps stream 0 to widescreen, 1 to letterbox).
#include "OVCoreLib/COVObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class COVProcessRunner;

#define OVSPUMUX_EXPORT __attribute__((visibility("default")))

// Both paths hold at most 1023 bytes and their terminating zero; a path that
// does not fit is never cut (a cut path names another file).
struct SpumuxParam {
    char input[1024];
    char output[1024];
    void* owner;
};

// Fills param; false, with both paths left empty (DoSpumux then fails), when
// a path is null or does not fit.
OVSPUMUX_EXPORT bool OVSetSpumuxParam(SpumuxParam* param, const char* input, const char* output, void* owner);

// One button in DVD pixels, origin at the top left.
class OVSPUMUX_EXPORT CSpumuxButton : public COVObject {
public:
    CSpumuxButton() = default;
    CSpumuxButton(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A button as spumux takes it: x1 and y1 exclusive, y0 and y1 even.
struct OVSpumuxBox {
    int x0, y0, x1, y1;
    bool operator==(const OVSpumuxBox&) const = default;
};

// progress procedure: (percent, user); called from DoSpumux's thread.
typedef void (*OVSpumuxProgress)(int percent, void* user);

class OVSPUMUX_EXPORT COVSpumux {
public:
    static COVSpumux* GetInstance();

    void InitializeSpumux(OVSpumuxProgress progress, void* user = nullptr);
    void BeginSpumux();
    void ClearButton();
    // The record is copied; null is ignored.
    void AddButton(const CSpumuxButton* button);
    // Closes the button list for a subpicture of that size. NTSC frames may
    // be given as 486 lines: the pictures are made at the frame's 480.
    // colours: 0xAARRGGBB highlight and select colours, or null for ours.
    void EndAddButton(int width, int height, const unsigned int* colours);
    // A 16:9 menu: adds the letterbox stream. BeginSpumux clears it.
    void SetWidescreen(bool wide);
    // Blocks until spumux has ended; 0 on success, -1 on any failure (logged).
    int DoSpumux(const SpumuxParam* param);
    void EndSpumux();

    // Ends a running DoSpumux (any thread); it then answers -1. Also one
    // about to run, up to the next BeginSpumux.
    void CancelSpumux();

    // The frame's lines for a height given to EndAddButton (486 -> 480).
    static int FrameHeight(int height);
    // A button clamped into a frame as DoSpumux writes it.
    static OVSpumuxBox ClampButton(const CSpumuxButton& button, int frameWidth, int frameHeight);
    // Where a clamped box of a 16:9 frame shows when a 4:3 set letterboxes the
    // frame: three quarters of its height, an eighth of the frame below the
    // top; lines stay even and the box grows rather than cut its picture.
    static OVSpumuxBox LetterboxButton(const OVSpumuxBox& box, int frameHeight);

private:
    COVSpumux() = default;
    std::mutex m_lock;
    std::vector<CSpumuxButton> m_buttons;
    int m_width = 0;
    int m_height = 0;
    unsigned int m_highlight = 0;
    unsigned int m_select = 0;
    bool m_closed = false;
    bool m_widescreen = false;
    OVSpumuxProgress m_progress = nullptr;
    void* m_user = nullptr;
    std::mutex m_runLock;
    COVProcessRunner* m_runner = nullptr; // of the running DoSpumux
    bool m_cancelled = false;
};
