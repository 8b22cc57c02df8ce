/*
 * Turns a collected set of menus, titles and options into a DVD folder by running the dvdauthor
 * program. Callers fill the single shared instance, then doDVDAuthor checks the inputs, probes
 * each file with libavformat, writes an XML control file into a run folder and starts the program,
 * turning its status lines into progress callbacks. m_lock guards the collected menus, titles and
 * options; m_runLock guards the cancel flag and the pointer to the active runner, through which
 * cancelAuthor reaches a run from another thread.
 */
#include "OVDVDAuthor/OVDVDAuthor.h"

#include "OVCoreLib/COVProcessRunner.h"

extern "C" {
#include <libavformat/avformat.h>
}
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// A menu of exactly 1,073,741,824 bytes is already refused, since checkInputs compares with >=.
constexpr long long kMaxMenuBytes = 1LL << 30; // dvdauthor cannot split menu files

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Size in bytes, or -1 when the path can't be examined or isn't a regular file, so a directory
// named x.mpg counts as missing.
long long fileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

// dvdauthor reads a name ending in "|" through a shell and "-" as standard
// input: only absolute paths of existing ".mpg" files reach its control file.
bool acceptedPath(const std::string& path, std::string* why)
{
    if (path.empty() || path[0] != '/' || !endsWith(path, ".mpg")) {
        *why = "not an absolute .mpg path: " + path;
        return false;
    }
    if (fileSize(path) < 0) {
        *why = "missing file: " + path;
        return false;
    }
    return true;
}

// A DVD program stream of the norm: MPEG-PS, MPEG-2 video at the norm's
// frame size, AC-3, MP2 or PCM audio.
bool probeDvdStream(const std::string& path, OVNorm norm, std::string* why)
{
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // Limits libavformat to local files, so input that refers to another protocol can't make it
    // open a connection.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it didn't use in the dictionary, so it has to be
    // freed whether or not the open succeeded.
    av_dict_free(&options);
    // No close is needed here: a failed avformat_open_input frees the context itself.
    if (opened < 0) {
        *why = "cannot read " + path;
        return false;
    }
    // The demuxer name is compared whole, because a transport stream is reported as "mpegts" and
    // must not pass.
    bool ok = avformat_find_stream_info(format, nullptr) >= 0 && format->iformat &&
              std::strcmp(format->iformat->name, "mpeg") == 0;
    bool video = false;
    // Stops at the first unsuitable stream. Streams that are neither video nor audio are passed
    // over, and a file without audio is accepted, which silent menus rely on.
    for (unsigned i = 0; ok && i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            const int lines = norm == OV_NORM_PAL ? 576 : 480;
            video = p->codec_id == AV_CODEC_ID_MPEG2VIDEO && p->width == 720 && p->height == lines;
            ok = video;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ok = p->codec_id == AV_CODEC_ID_AC3 || p->codec_id == AV_CODEC_ID_MP2 ||
                 p->codec_id == AV_CODEC_ID_PCM_DVD || p->codec_id == AV_CODEC_ID_PCM_S16BE;
        }
    }
    avformat_close_input(&format);
    // ok alone isn't enough: a file holding only acceptable audio leaves it true while video stays
    // false.
    if (!ok || !video) {
        *why = "not a DVD MPEG program stream of the chosen norm: " + path;
        return false;
    }
    return true;
}

const char* audioFormat(OVDVDAudio codec)
{
    switch (codec) {
    case OV_DVD_AUDIO_MP2: return "mp2";
    case OV_DVD_AUDIO_LPCM: return "pcm";
    default: return "ac3";
    }
}

// Adds the video, audio and optional subpicture descriptions to a menus or titles group. Both
// groups get their values from the same options, so menus and titles are declared with one norm,
// aspect and language.
void streamSettings(xmlNodePtr group, const COVDVDAuthorOptions& options, bool withSubpicture)
{
    const bool pal = options.video.norm == OV_NORM_PAL;
    const bool wide = options.video.aspect == OV_PIX_ASPECT_16X9;
    xmlNodePtr video = xmlNewChild(group, nullptr, BAD_CAST "video", nullptr);
    xmlNewProp(video, BAD_CAST "format", BAD_CAST(pal ? "pal" : "ntsc"));
    xmlNewProp(video, BAD_CAST "aspect", BAD_CAST(wide ? "16:9" : "4:3"));
    if (wide)
        xmlNewProp(video, BAD_CAST "widescreen", BAD_CAST "nopanscan");
    xmlNodePtr audio = xmlNewChild(group, nullptr, BAD_CAST "audio", nullptr);
    xmlNewProp(audio, BAD_CAST "format", BAD_CAST audioFormat(options.audio.codec));
    xmlNewProp(audio, BAD_CAST "lang", BAD_CAST options.languageCode.c_str());
    if (withSubpicture) {
        xmlNodePtr subpicture = xmlNewChild(group, nullptr, BAD_CAST "subpicture", nullptr);
        xmlNewProp(subpicture, BAD_CAST "lang", BAD_CAST options.languageCode.c_str());
        xmlNodePtr stream = xmlNewChild(subpicture, nullptr, BAD_CAST "stream", nullptr);
        xmlNewProp(stream, BAD_CAST "id", BAD_CAST "0");
        xmlNewProp(stream, BAD_CAST "mode", BAD_CAST(wide ? "widescreen" : "normal"));
        if (wide) {
            // A 4:3 set letterboxes a 16:9 menu (no pan-scan): its buttons
            // sit elsewhere, in the menu file's second subpicture stream.
            xmlNodePtr letterbox = xmlNewChild(subpicture, nullptr, BAD_CAST "stream", nullptr);
            xmlNewProp(letterbox, BAD_CAST "id", BAD_CAST "1");
            xmlNewProp(letterbox, BAD_CAST "mode", BAD_CAST "letterbox");
        }
    }
}

// Progress from dvdauthor's status lines: reading the inputs is the first
// half (by megabytes of all input), fixing the navigation packs the second.
class ProgressReader {
public:
    // The floor of 1 MB keeps the division in read() from dividing by zero or by a tiny total.
    explicit ProgressReader(double totalMb) : m_totalMb(std::max(totalMb, 1.0)) {}
    // The new percentage, or -1 when the line says nothing new.
    int read(const std::string& line)
    {
        // Stays -1 for a line that matches neither pattern, which the comparison with m_percent
        // below then drops.
        int percent = -1;
        int a = 0, b = 0, p = 0, mb = 0;
        // A count of 4 means all the numbers were read. The program's 0 to 100 is squeezed into 50
        // to 100: 60% gives 50 + 60 / 2 = 80.
        if (std::sscanf(line.c_str(), "STAT: fixing VOBU at %dMB (%d/%d, %d%%)", &mb, &a, &b, &p) == 4) {
            percent = 50 + std::clamp(p, 0, 100) / 2;
        } else if (std::sscanf(line.c_str(), "STAT: VOBU %d at %dMB", &a, &mb) == 2) {
            // Each output part counts from 0 again.
            if (mb < m_lastMb)
                m_doneMb += m_lastMb;
            // With 200 MB in total, 40 MB read gives 10%. If a part ends at 120 MB and the next
            // line says 5 MB, m_doneMb becomes 120 and the result is 125 * 50 / 200, cut to 31.
            // The cap at 50 keeps this half from running into the second.
            m_lastMb = mb;
            percent = static_cast<int>(std::min(50.0, (m_doneMb + mb) * 50.0 / m_totalMb));
        }
        // Reported values only rise, so repeated or lower figures don't reach the callback.
        if (percent <= m_percent)
            return -1;
        m_percent = percent;
        return percent;
    }
    int current() const { return m_percent; }

private:
    double m_totalMb;
    // Megabytes of the parts already finished; m_lastMb is the latest position within the current
    // part.
    int m_doneMb = 0;
    int m_lastMb = 0;
    int m_percent = 0;
};

} // namespace

// The local static is built on first use, safely even with several threads. The pointer stays
// owned here and must not be deleted.
COVDVDAuthor* COVDVDAuthor::GetInstance()
{
    static COVDVDAuthor instance;
    return &instance;
}

// Stores a copy, so the caller's object may go away afterwards. The order of adding matters: a
// menu's position, counted from 0, is the number that buttons and titles refer to. Null is
// ignored.
void COVDVDAuthor::addAuthorMenu(const COVDVDAuthorMenu* menu)
{
    if (!menu)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_menus.push_back(*menu);
}

// The position in the list, from 0, is what a title button's target means; the first title added
// becomes title 1 on the disc.
void COVDVDAuthor::addAuthorTitle(const COVDVDAuthorTitle* title)
{
    if (!title)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_titles.push_back(*title);
}

void COVDVDAuthor::clearAuthorMenu()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_menus.clear();
}

void COVDVDAuthor::clearAuthorTitle()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_titles.clear();
}

void COVDVDAuthor::setAuthorOptions(const COVDVDAuthorOptions* options)
{
    if (!options)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_options = *options;
}

// Returns 0 or OV_DVDAUTHOR_FAILED with the reason in why. It reads the lists without locking, so
// the caller must already hold m_lock; taking that lock here would block, as std::mutex isn't
// recursive.
int COVDVDAuthor::checkInputs(std::string* why)
{
    if (m_titles.empty()) {
        *why = "no title to author";
        return OV_DVDAUTHOR_FAILED;
    }
    if (m_titles.size() > static_cast<size_t>(kMaxTitles)) {
        *why = "more than 99 titles";
        return OV_DVDAUTHOR_FAILED;
    }
    for (const auto& menu : m_menus) {
        if (!acceptedPath(menu.getPath(), why))
            return OV_DVDAUTHOR_FAILED;
        if (fileSize(menu.getPath()) >= kMaxMenuBytes) {
            *why = "menu file of 1 GiB or more: " + menu.getPath();
            return OV_DVDAUTHOR_FAILED;
        }
        for (const auto& button : menu.getButtons()) {
            const int target = button.getTarget();
            // Any type other than a menu jump is taken as a title jump, here and in
            // writeControlFile; the two must agree, or a target would be checked against the wrong
            // list.
            const bool toMenu = button.getType() == OV_AUTHOR_BUTTON_JUMP_MENU;
            const size_t count = toMenu ? m_menus.size() : m_titles.size();
            // Targets count from 0: with two titles, 0 and 1 pass and 2 is refused. The sign is
            // tested first because a negative value would turn into a huge size_t.
            if (target < 0 || static_cast<size_t>(target) >= count) {
                *why = "a button jumps to a " + std::string(toMenu ? "menu" : "title") + " that does not exist";
                return OV_DVDAUTHOR_FAILED;
            }
        }
    }
    for (const auto& title : m_titles) {
        if (!acceptedPath(title.getPath(), why))
            return OV_DVDAUTHOR_FAILED;
        // Without menus there is nothing to return to, so the menu index is then ignored.
        if (!m_menus.empty() && (title.getMenuIndex() < 0 || static_cast<size_t>(title.getMenuIndex()) >= m_menus.size())) {
            *why = "a title returns to a menu that does not exist: " + title.getPath();
            return OV_DVDAUTHOR_FAILED;
        }
    }
    return 0;
}

// Returns the path of the written file, or an empty string after logging why not. It takes m_lock
// itself, so it must not be called with that lock held.
std::string COVDVDAuthor::writeControlFile(const std::string& outputFolder, const std::string& folder)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::string why;
    // The folder is tested before checkInputs, so why is still empty when the folder is at fault;
    // the message below is chosen by that.
    if (outputFolder.empty() || outputFolder[0] != '/' || checkInputs(&why) != 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD author: %s", why.empty() ? "the output folder is not absolute" : why.c_str());
        return {};
    }
    const COVDVDAuthorOptions& options = m_options;
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "dvdauthor");
    xmlDocSetRootElement(doc, root);
    xmlNewProp(root, BAD_CAST "dest", BAD_CAST outputFolder.c_str());
    xmlNewProp(root, BAD_CAST "format", BAD_CAST(options.video.norm == OV_NORM_PAL ? "pal" : "ntsc"));

    xmlNodePtr vmgm = xmlNewChild(root, nullptr, BAD_CAST "vmgm", nullptr);
    // The first-play command opens the menu when the disc starts. xmlNewChild is fine for this
    // fixed text, which has no characters that need escaping.
    if (!m_menus.empty())
        xmlNewChild(vmgm, nullptr, BAD_CAST "fpc", BAD_CAST "jump titleset 1 menu;");
    xmlNodePtr titleset = xmlNewChild(root, nullptr, BAD_CAST "titleset", nullptr);
    if (!m_menus.empty()) {
        xmlNodePtr menus = xmlNewChild(titleset, nullptr, BAD_CAST "menus", nullptr);
        xmlNewProp(menus, BAD_CAST "lang", BAD_CAST options.languageCode.c_str());
        streamSettings(menus, options, true);
        // A title returns to the root menu, which turns to the title's own
        // page by register g1 (dvdauthor calls only menu entries from titles).
        const bool pages = m_menus.size() > 1;
        for (size_t m = 0; m < m_menus.size(); ++m) {
            xmlNodePtr pgc = xmlNewChild(menus, nullptr, BAD_CAST "pgc", nullptr);
            if (m == 0) {
                xmlNewProp(pgc, BAD_CAST "entry", BAD_CAST "root");
                if (pages) {
                    std::string dispatch;
                    // dvdauthor numbers menus from 1, the list from 0. Three pages give "if (g1 ==
                    // 1) jump menu 2; if (g1 == 2) jump menu 3;". With g1 at 0 no test matches and
                    // the root page itself is shown.
                    for (size_t other = 1; other < m_menus.size(); ++other)
                        dispatch += std::string(dispatch.empty() ? "" : " ") + "if (g1 == " + std::to_string(other) +
                                    ") jump menu " + std::to_string(other + 1) + ";";
                    xmlNewTextChild(pgc, nullptr, BAD_CAST "pre", BAD_CAST dispatch.c_str());
                }
            }
            int number = 1;
            for (const auto& button : m_menus[m].getButtons()) {
                const int target = button.getTarget();
                std::string command;
                // Setting g1 before the jump matters for the root page: were it left at 2, a jump
                // to menu 1 would run the root's pre commands and be sent straight on to menu 3.
                if (button.getType() == OV_AUTHOR_BUTTON_JUMP_MENU)
                    command = "g1 = " + std::to_string(target) + "; jump menu " + std::to_string(target + 1) + ";";
                else
                    command = "jump title " + std::to_string(target + 1) + ";";
                // xmlNewTextChild escapes its content.
                xmlNodePtr node = xmlNewTextChild(pgc, nullptr, BAD_CAST "button", BAD_CAST command.c_str());
                xmlNewProp(node, BAD_CAST "name", BAD_CAST std::to_string(number++).c_str());
            }
            xmlNodePtr vob = xmlNewChild(pgc, nullptr, BAD_CAST "vob", nullptr);
            xmlNewProp(vob, BAD_CAST "file", BAD_CAST m_menus[m].getPath().c_str());
            // Replays the menu when it reaches its end, so it stays on screen until a button is
            // chosen.
            xmlNewChild(pgc, nullptr, BAD_CAST "post", BAD_CAST "jump cell 1;");
        }
    }
    xmlNodePtr titles = xmlNewChild(titleset, nullptr, BAD_CAST "titles", nullptr);
    streamSettings(titles, options, false);
    for (const auto& title : m_titles) {
        xmlNodePtr pgc = xmlNewChild(titles, nullptr, BAD_CAST "pgc", nullptr);
        xmlNodePtr vob = xmlNewChild(pgc, nullptr, BAD_CAST "vob", nullptr);
        xmlNewProp(vob, BAD_CAST "file", BAD_CAST title.getPath().c_str());
        if (!m_menus.empty()) {
            // With several pages, a title whose menu index is 2 sets g1 to 2 and calls the root
            // entry, whose pre commands go on to menu 3. A single page needs no register.
            const std::string command = m_menus.size() > 1
                                            ? "g1 = " + std::to_string(title.getMenuIndex()) + "; call menu entry root;"
                                            : std::string("call menu entry root;");
            xmlNewTextChild(pgc, nullptr, BAD_CAST "post", BAD_CAST command.c_str());
        }
    }
    const std::string path = folder + "/dvdauthor.xml";
    // Gives the number of bytes written, or -1 on failure. The document is freed before the result
    // is examined, so both outcomes release it.
    const int written = xmlSaveFormatFileEnc(path.c_str(), doc, "UTF-8", 1);
    xmlFreeDoc(doc);
    if (written <= 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD author: cannot write %s", path.c_str());
        return {};
    }
    return path;
}

// Runs one authoring job and blocks until it ends. Except for a null param, every outcome is
// reported through the callback: STARTED comes first, then progress, and last COMPLETE, FAILED or
// FAULTY_INPUT. The return value is true only after COMPLETE.
bool COVDVDAuthor::doDVDAuthor(const COVDVDAuthorParam* param)
{
    if (!param)
        return false;
    auto report = [param](unsigned int message, int percent) {
        if (param->callback)
            param->callback(message, percent, 0, param->user);
    };
    {
        std::lock_guard<std::mutex> hold(m_runLock);
        // Clears a cancel meant for an earlier run; from here on, cancelAuthor applies to this
        // one.
        m_cancelled = false;
    }
    report(OV_DVDAUTHOR_STARTED, 0);

    // Checks and probes before dvdauthor runs.
    OVNorm norm;
    double totalMb = 0;
    std::vector<std::string> inputs;
    {
        // Copies the norm and the paths so that the slow probing below runs without m_lock. The
        // block has to end before writeControlFile, which takes the same lock.
        std::lock_guard<std::mutex> hold(m_lock);
        norm = m_options.video.norm;
        std::string why;
        if (checkInputs(&why) != 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "DVD author: %s", why.c_str());
            report(OV_DVDAUTHOR_FAILED, 0);
            return false;
        }
        for (const auto& menu : m_menus)
            inputs.push_back(menu.getPath());
        for (const auto& title : m_titles)
            inputs.push_back(title.getPath());
    }
    for (const auto& input : inputs) {
        std::string why;
        if (!probeDvdStream(input, norm, &why)) {
            COVObject::LogMessage(OV_LOG_ERROR, "DVD author: %s", why.c_str());
            report(OV_DVDAUTHOR_FAULTY_INPUT, 0);
            return false;
        }
        totalMb += fileSize(input) / (1024.0 * 1024.0);
    }

    // Holds the control file and serves as the program's home, so it has to outlive the run.
    COVRunFolder folder("dvdauthor");
    const std::string control = folder.isValid() ? writeControlFile(param->outputFolder, folder.path()) : std::string();
    if (control.empty()) {
        report(OV_DVDAUTHOR_FAILED, 0);
        return false;
    }

    COVProcessRunner runner("dvdauthor", "ZIDORAZI_DVDAUTHOR");
    runner.setArguments({"-x", control});
    runner.setEnvironment("VIDEO_FORMAT", norm == OV_NORM_PAL ? "PAL" : "NTSC");
    // No per-user default file may change the output.
    runner.setEnvironment("HOME", folder.path());
    runner.setEnvironment("XDG_CONFIG_HOME", folder.path());
    ProgressReader progress(totalMb);
    // The handler refers to progress and report by reference; both are locals of this function and
    // live until run() has returned.
    runner.setErrorLineHandler([&](const std::string& line) {
        const int percent = progress.read(line);
        if (percent >= 0)
            report(OV_DVDAUTHOR_PROGRESS, percent);
    });
    {
        std::lock_guard<std::mutex> hold(m_runLock);
        // Catches a cancel that came during the checks, when there was no runner to stop. Testing
        // the flag and publishing the runner under one lock leaves no gap in which a cancel could
        // be lost.
        if (m_cancelled) {
            report(OV_DVDAUTHOR_FAILED, progress.current());
            return false;
        }
        m_runner = &runner;
    }
    const OVProcessResult result = runner.run();
    {
        std::lock_guard<std::mutex> hold(m_runLock);
        // Must happen before runner goes out of scope, or cancelAuthor could call a destroyed
        // object.
        m_runner = nullptr;
    }
    if (!result.ok()) {
        COVObject::LogMessage(OV_LOG_ERROR, "DVD author: dvdauthor failed: %s", result.error.c_str());
        report(OV_DVDAUTHOR_FAILED, progress.current());
        return false;
    }
    // The last status line may fall short: 99% gives 50 + 49 = 99, so the closing 100 is sent
    // here.
    if (progress.current() < 100)
        report(OV_DVDAUTHOR_PROGRESS, 100);
    report(OV_DVDAUTHOR_COMPLETE, 100);
    return true;
}

void COVDVDAuthor::cancelAuthor()
{
    // Held during the cancel call as well, so doDVDAuthor can't clear m_runner and destroy the
    // runner in the middle of it.
    std::lock_guard<std::mutex> hold(m_runLock);
    m_cancelled = true;
    if (m_runner)
        m_runner->cancel();
}
