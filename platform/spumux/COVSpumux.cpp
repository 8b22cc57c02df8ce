/*
 * Adds button highlights to a DVD menu by running the spumux program with generated pictures and a
 * control file. The caller describes the menu between BeginSpumux and EndAddButton; DoSpumux
 * copies that description, draws the outlines, runs the program from input to output and answers 0
 * or -1. A widescreen menu takes two runs, the second adding a letterboxed stream to the result of
 * the first. m_lock guards the description, while m_runLock guards the running process and the
 * cancel flag, so CancelSpumux can act from another thread during a run.
 */
#include "OVSpumux/OVSpumux.h"

#include "OVCoreLib/COVProcessRunner.h"

#include <QImage>

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kOutline = 3;
// Ours: readable on dark and light pages, each drawn between black lines.
constexpr unsigned int kHighlight = 0xFFFFD200; // yellow
constexpr unsigned int kSelect = 0xFF00B4FF;    // light blue
constexpr unsigned int kEdge = 0xFF000000;

// An empty field is refused, and so is one with no terminator, before it is used as a C string.
bool fits(const char* field)
{
    return std::memchr(field, 0, sizeof SpumuxParam::input) != nullptr && field[0] != '\0';
}

// A 3-pixel outline inside each box: black, the colour, black. No blending,
// so each button area holds transparency and at most two colours.
QImage buttonPicture(int width, int height, const std::vector<OVSpumuxBox>& boxes, unsigned int colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0);
    const unsigned int ring[kOutline] = {kEdge, colour, kEdge};
    for (const OVSpumuxBox& box : boxes) {
        for (int r = 0; r < kOutline; ++r) {
            // x1 and y1 are exclusive, so a box from 10 to 20 gets its rings at 10 and 19, 11 and
            // 18, 12 and 17.
            const int x0 = box.x0 + r, y0 = box.y0 + r, x1 = box.x1 - 1 - r, y1 = box.y1 - 1 - r;
            // A box too small for three rings keeps just the outer ones: a width of 2 pixels
            // leaves one black ring.
            if (x0 > x1 || y0 > y1)
                break;
            for (int x = x0; x <= x1; ++x) {
                // Writes straight into the pixel rows with no range check, so the boxes must
                // already lie inside the picture; ClampButton and LetterboxButton see to that.
                reinterpret_cast<QRgb*>(image.scanLine(y0))[x] = ring[r];
                reinterpret_cast<QRgb*>(image.scanLine(y1))[x] = ring[r];
            }
            for (int y = y0; y <= y1; ++y) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[x0] = ring[r];
                reinterpret_cast<QRgb*>(image.scanLine(y))[x1] = ring[r];
            }
        }
    }
    return image;
}

bool writeControlFile(const std::string& path, bool pal, const std::string& highlight, const std::string& select,
                      const std::vector<OVSpumuxBox>& boxes)
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "subpictures");
    xmlDocSetRootElement(doc, root);
    xmlNewProp(root, BAD_CAST "format", BAD_CAST(pal ? "PAL" : "NTSC"));
    xmlNodePtr stream = xmlNewChild(root, nullptr, BAD_CAST "stream", nullptr);
    xmlNodePtr spu = xmlNewChild(stream, nullptr, BAD_CAST "spu", nullptr);
    xmlNewProp(spu, BAD_CAST "start", BAD_CAST "00:00:00.00");
    xmlNewProp(spu, BAD_CAST "force", BAD_CAST "yes");
    xmlNewProp(spu, BAD_CAST "highlight", BAD_CAST highlight.c_str());
    xmlNewProp(spu, BAD_CAST "select", BAD_CAST select.c_str());
    // Names count from 1 in list order, which is why no button may be dropped on the way.
    int number = 1;
    for (const OVSpumuxBox& box : boxes) {
        xmlNodePtr button = xmlNewChild(spu, nullptr, BAD_CAST "button", nullptr);
        xmlNewProp(button, BAD_CAST "name", BAD_CAST std::to_string(number++).c_str());
        xmlNewProp(button, BAD_CAST "x0", BAD_CAST std::to_string(box.x0).c_str());
        xmlNewProp(button, BAD_CAST "y0", BAD_CAST std::to_string(box.y0).c_str());
        xmlNewProp(button, BAD_CAST "x1", BAD_CAST std::to_string(box.x1).c_str());
        xmlNewProp(button, BAD_CAST "y1", BAD_CAST std::to_string(box.y1).c_str());
    }
    // libxml2 answers the number of bytes written, or -1 on failure.
    const int written = xmlSaveFormatFileEnc(path.c_str(), doc, "UTF-8", 1);
    xmlFreeDoc(doc);
    return written > 0;
}

} // namespace

// On failure both paths stay empty, which DoSpumux refuses. A path needs room for its terminator,
// so its length must be below the field's size. owner is stored even when a path is refused.
bool OVSetSpumuxParam(SpumuxParam* param, const char* input, const char* output, void* owner)
{
    if (!param)
        return false;
    param->input[0] = '\0';
    param->output[0] = '\0';
    param->owner = owner;
    if (!input || !output || std::strlen(input) >= sizeof param->input || std::strlen(output) >= sizeof param->output)
        return false;
    std::memcpy(param->input, input, std::strlen(input) + 1);
    std::memcpy(param->output, output, std::strlen(output) + 1);
    return true;
}

COVSpumux* COVSpumux::GetInstance()
{
    static COVSpumux instance;
    return &instance;
}

void COVSpumux::InitializeSpumux(OVSpumuxProgress progress, void* user)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_progress = progress;
    m_user = user;
}

void COVSpumux::BeginSpumux()
{
    {
        std::lock_guard<std::mutex> run(m_runLock);
        // Forgets an earlier cancel. DoSpumux does not, so after CancelSpumux each run fails until
        // BeginSpumux is called again.
        m_cancelled = false;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_buttons.clear();
    m_closed = false;
    m_widescreen = false;
    m_width = m_height = 0;
}

void COVSpumux::SetWidescreen(bool wide)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_widescreen = wide;
}

void COVSpumux::ClearButton()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_buttons.clear();
}

void COVSpumux::AddButton(const CSpumuxButton* button)
{
    if (!button)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    // Copied, so the caller may reuse its button; the order of calls sets the button numbers.
    m_buttons.push_back(*button);
}

void COVSpumux::EndAddButton(int width, int height, const unsigned int* colours)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_width = width;
    m_height = FrameHeight(height);
    // colours, when given, must hold two values: highlight, then select.
    m_highlight = colours ? colours[0] : kHighlight;
    m_select = colours ? colours[1] : kSelect;
    m_closed = true;
}

void COVSpumux::EndSpumux()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_buttons.clear();
    m_closed = false;
}

int COVSpumux::FrameHeight(int height)
{
    // NTSC menus are described as 486 lines; the frame itself has 480.
    return (height > 480 && height < 576) ? 480 : height;
}

// Cuts the button to the frame and widens it to even lines: y 21 with height 30 ends at 51 and
// becomes 20 to 52.
OVSpumuxBox COVSpumux::ClampButton(const CSpumuxButton& button, int frameWidth, int frameHeight)
{
    auto clamp = [](long v, int hi) { return static_cast<int>(std::clamp<long>(v, 0, hi)); };
    OVSpumuxBox box;
    box.x0 = clamp(button.x, frameWidth);
    box.x1 = clamp(static_cast<long>(button.x) + button.width, frameWidth);
    box.y0 = clamp(button.y, frameHeight) & ~1;
    const int bottom = clamp(static_cast<long>(button.y) + button.height, frameHeight);
    box.y1 = std::min(bottom + (bottom & 1), frameHeight & ~1);
    // Too small in either direction makes it 2 by 2. A button at 800, 500 in a 720 by 480 frame
    // clamps to nothing at the far corner, then becomes 718 to 720 by 478 to 480.
    if (box.x1 - box.x0 < 2 || box.y1 - box.y0 < 2) {
        // Kept as a tiny button so later buttons keep their numbers.
        box.x0 = std::min(box.x0, frameWidth - 2);
        box.x1 = box.x0 + 2;
        box.y0 = std::min(box.y0, (frameHeight & ~1) - 2);
        box.y1 = box.y0 + 2;
    }
    return box;
}

// Squeezes the height to three quarters, below a bar of one eighth; the width is unchanged. With
// 480 lines the bar is 60, so 0 to 480 becomes 60 to 420, and 20 to 52 becomes 74 to 100.
OVSpumuxBox COVSpumux::LetterboxButton(const OVSpumuxBox& box, int frameHeight)
{
    const int lines = frameHeight & ~1;
    const int top = frameHeight / 8;
    OVSpumuxBox out = box;
    out.y0 = (top + box.y0 * 3 / 4) & ~1;
    const int bottom = top + (box.y1 * 3 + 3) / 4;
    out.y1 = std::min(bottom + (bottom & 1), lines);
    return out;
}

namespace {

// One spumux run: the pictures and control file of one stream in folder,
// input to output.
bool runStream(std::mutex& runLock, COVProcessRunner** running, const bool* cancelled,
               const COVRunFolder& folder, int stream, int width, int height, const std::vector<OVSpumuxBox>& boxes,
               unsigned int highlight, unsigned int select, const std::string& input, const std::string& output)
{
    // Stream 1 gets names such as highlight1.png, so the second run does not overwrite the first
    // run's files.
    const std::string tag = stream == 0 ? std::string() : std::to_string(stream);
    const std::string highlightPng = folder.file("highlight" + tag + ".png");
    const std::string selectPng = folder.file("select" + tag + ".png");
    const std::string control = folder.file("control" + tag + ".xml");
    if (!buttonPicture(width, height, boxes, highlight).save(QString::fromStdString(highlightPng), "PNG") ||
        !buttonPicture(width, height, boxes, select).save(QString::fromStdString(selectPng), "PNG") ||
        !writeControlFile(control, height == 576, highlightPng, selectPng, boxes)) {
        COVObject::LogMessage(OV_LOG_ERROR, "Spumux: cannot write the button pictures or the control file in %s.",
                              folder.path().c_str());
        return false;
    }
    COVProcessRunner runner("spumux", "ZIDORAZI_SPUMUX");
    runner.setArguments({"-m", "dvd", "-s", std::to_string(stream), control});
    runner.setEnvironment("VIDEO_FORMAT", height == 576 ? "PAL" : "NTSC");
    // No per-user default file may change the output.
    runner.setEnvironment("HOME", folder.path());
    runner.setEnvironment("XDG_CONFIG_HOME", folder.path());
    runner.setStandardInputFile(input);
    runner.setStandardOutputFile(output);
    {
        std::lock_guard<std::mutex> hold(runLock);
        // Checked under the same lock that publishes the runner: a cancel comes either before, and
        // is seen here, or after, and finds the runner.
        if (*cancelled) {
            COVObject::LogMessage(OV_LOG_ERROR, "Spumux: cancelled before it ran for %s", input.c_str());
            return false;
        }
        *running = &runner;
    }
    const OVProcessResult result = runner.run();
    {
        // runner is local, so the pointer must be cleared before this function returns, or
        // CancelSpumux would use a dead object.
        std::lock_guard<std::mutex> hold(runLock);
        *running = nullptr;
    }
    if (!result.ok()) {
        COVObject::LogMessage(OV_LOG_ERROR, "Spumux: %s failed for %s (stream %d): %s", "spumux", input.c_str(), stream,
                              result.error.c_str());
        return false;
    }
    return true;
}

} // namespace

int COVSpumux::DoSpumux(const SpumuxParam* param)
{
    if (!param || !fits(param->input) || !fits(param->output)) {
        COVObject::LogMessage(OV_LOG_ERROR, "Spumux: the input or output path is missing or longer than 1023 bytes.");
        return -1;
    }
    std::vector<OVSpumuxBox> boxes;
    int width = 0, height = 0;
    unsigned int highlight = 0, select = 0;
    bool wide = false;
    OVSpumuxProgress progress = nullptr;
    void* user = nullptr;
    {
        // Everything the run needs is copied here, so spumux and the progress calls run without
        // m_lock and the list may change meanwhile.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_closed || m_width < 2 || m_height < 2) {
            COVObject::LogMessage(OV_LOG_ERROR, "Spumux: the button list was not closed with a frame size.");
            return -1;
        }
        width = m_width;
        height = m_height;
        highlight = m_highlight;
        select = m_select;
        wide = m_widescreen;
        progress = m_progress;
        user = m_user;
        for (const CSpumuxButton& button : m_buttons)
            boxes.push_back(ClampButton(button, width, height));
    }
    // 0 is reported before the pictures are drawn and 100 only on success; a failed run gives no
    // last call.
    if (progress)
        progress(0, user);

    COVRunFolder folder("spumux");
    if (!folder.isValid())
        return -1;
    bool ok = false;
    if (!wide) {
        ok = runStream(m_runLock, &m_runner, &m_cancelled, folder, 0, width, height, boxes, highlight, select,
                       param->input, param->output);
    } else {
        std::vector<OVSpumuxBox> letterbox;
        for (const OVSpumuxBox& box : boxes)
            letterbox.push_back(LetterboxButton(box, height));
        // Output of the first run and input of the second; the && skips the second when the first
        // fails.
        const std::string between = folder.file("widescreen.mpg");
        ok = runStream(m_runLock, &m_runner, &m_cancelled, folder, 0, width, height, boxes, highlight, select,
                       param->input, between) &&
             runStream(m_runLock, &m_runner, &m_cancelled, folder, 1, width, height, letterbox, highlight, select,
                       between, param->output);
    }
    if (!ok)
        return -1;
    if (progress)
        progress(100, user);
    return 0;
}

void COVSpumux::CancelSpumux()
{
    std::lock_guard<std::mutex> hold(m_runLock);
    // Stays set for the second widescreen run too, so a cancel between the runs stops it from
    // starting.
    m_cancelled = true;
    if (m_runner)
        m_runner->cancel();
}
