/*
 * Builds what the DVD tests run against and reads back what a run leaves. A slideshow project and
 * a menu designer over it are the input; shell scripts named in environment variables replace
 * spumux and dvdauthor, and converters that copy a ready DVD file replace encoding. The scripts
 * save numbered control files, which the XML readers turn into boxes and commands to compare.
 * Events gathers the task's callbacks under a lock, and its waits process Qt events so that queued
 * work goes on. Scripts and converters must be in place before a task starts.
 */
#include "DVDTestSupport.h"

#include "CDiscora.h"
#include "COVMenuControl.h"
#include "DVDMenuPages.h"
#include "DVDMenuZORInfo.h"
#include "DvdFixture.h"
#include "ProgramRun.h"
#include "MenuTestSupport.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVSpumux/OVSpumux.h"
#include "TestSupport.h"
#include "WaitOnProgress.h"

#include <QCoreApplication>
#include <QImage>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace dvdtest {

namespace {

// xmlGetProp gives a copy that has to be freed, or null when the attribute is missing; a missing
// attribute and an empty one both come out as an empty string.
std::string attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::string content(xmlNodePtr node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

bool named(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Every element called name below node, in document order.
void collect(xmlNodePtr node, const char* name, std::vector<xmlNodePtr>* out)
{
    // A null node, such as the root of an empty document, gives nothing. Matches are searched too,
    // so nested elements of the same name are also found.
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (named(child, name))
            out->push_back(child);
        collect(child, name, out);
    }
}

xmlDocPtr readControl(const std::string& path)
{
    // The caller frees the document with xmlFreeDoc; null means it could not be read or parsed.
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    return xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
}

std::vector<std::string> recorded(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> files;
    // Stops at the first missing number, so the scripts must count from 0 without gaps. The result
    // is in numeric order, with 10 after 9, which sorting by name would not give.
    for (int n = 0;; ++n) {
        const std::string path = folder + "/" + prefix + std::to_string(n) + ".xml";
        if (!std::filesystem::exists(path))
            return files;
        files.push_back(path);
    }
}

void writeScript(const std::string& path, const std::string& body)
{
    zido::test::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// A short DVD file of each norm, made once per process.
std::string readyDvdFile(int norm)
{
    static std::mutex lock;
    static std::map<int, std::string> files;
    // Held while the file is made: converters run on their own threads, and a second one has to
    // wait for the finished file instead of writing the same one.
    std::lock_guard<std::mutex> hold(lock);
    auto found = files.find(norm);
    if (found != files.end())
        return found->second;
    static const std::string folder = zido::test::makeTempFolder("ready");
    const std::string file = dvdfix::makeDvdFile(norm, 1, 0.5, folder, "ready" + std::to_string(norm) + ".mpg");
    files[norm] = file;
    return file;
}

// Acts as an encoder on a thread of its own: it reports the start, copies the ready file to the
// output path and reports the end. The state goes from 0 to 1 at the start, then to 4 after a
// copy, 6 after a failure or 5 when a waiting one is stopped, which sends no final callback.
class CopyConverter : public IOVTaskConverter {
public:
    CopyConverter(OVConverterCallback callback, int id, void* user, bool fails, bool waits = false)
        : m_callback(callback), m_id(id), m_user(user), m_fails(fails), m_waits(waits)
    {
    }
    ~CopyConverter() override { stopConverter(); }
    bool setMuxerContext(const COVMuxerContext* context) override
    {
        auto* dvd = dynamic_cast<const COVDVDMuxerContext*>(context);
        m_norm = dvd ? dvd->getUsedNorm() : 0;
        return true;
    }
    bool addMergeDecoder(IOVDecoderInterface*) override { return true; }
    bool setOutFile(const char* path) override
    {
        m_out = path ? path : "";
        return true;
    }
    bool startConverter() override
    {
        m_state = 1;
        m_worker = std::thread([this] {
            m_callback(OV_CONVERTER_MSG_STARTED, 0, 0, m_id, m_user);
            if (m_waits) {
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                m_state = 5;
                return;
            }
            std::error_code error;
            // With m_fails set, nothing is copied and no file appears. copy_file reports trouble
            // through error instead of throwing, which on this thread would end the process; an
            // output that already exists counts as a failure too.
            const bool copied = !m_fails && std::filesystem::copy_file(readyDvdFile(m_norm), m_out, error);
            // Set before the callback, so that a receiver asking for the state from inside it
            // already sees the end.
            m_state = copied ? 4 : 6;
            m_callback(copied ? OV_CONVERTER_MSG_COMPLETE : OV_CONVERTER_MSG_FAILED, 100, 0, m_id, m_user);
        });
        return true;
    }
    bool pauseConverter() override { return true; }
    bool stopConverter() override
    {
        m_stop = true;
        // The callbacks run on the worker, so a stop made from inside one must not join its own
        // thread.
        if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
            m_worker.join();
        return true;
    }
    int getConverterState() const override { return m_state; }
    int64_t estimateOutFileSize() const override { return 0; }

private:
    OVConverterCallback m_callback;
    int m_id;
    void* m_user;
    bool m_fails;
    bool m_waits;
    std::atomic<bool> m_stop{false};
    int m_norm = 0;
    std::string m_out;
    std::atomic<int> m_state{0};
    std::thread m_worker;
};

} // namespace

Project::Project(int count, double seconds)
{
    fixture.addBlack();
    manager.setResourceLibrary(&fixture.library);
    for (int i = 0; i < count; ++i) {
        const std::string id = "colour" + std::to_string(i);
        // Steps of 53 degrees keep neighbouring shows apart in hue: 0, 53, 106, and for show 7 the
        // 371 wraps round to 11.
        fixture.addPicture(id.c_str(), QColor::fromHsv((i * 53) % 360, 200, 220), 320, 240);
        auto* show = new CLVSlideshow;
        manager.addSlideshow(show);
        show->setName(("Show " + std::to_string(i)).c_str());
        show->addSlide(fixture.pictureSlide(id.c_str(), static_cast<int64_t>(seconds * 1000)), LV_TRACK_VIDEO);
    }
}

Designer::Designer(CLVSlideshowManager* project, int aspect)
    : m_resources(std::make_unique<ScopedResources>()), m_info(std::make_unique<DVDMenuZORInfo>(project))
{
    writeTemplateLibrary(*m_resources, 6, 6);
    OVMenuParam param;
    param.videoInfo = m_info.get();
    m_facade = std::make_unique<COVMenuControl>(&param);
    m_facade->Init();
    m_facade->UpDateViewFace();
    m_facade->setPixAspect(aspect);
}

Designer::~Designer() = default;

FakeTools::FakeTools(bool dvdauthor) : m_record(zido::test::makeTempFolder("record")), m_dvdauthor(dvdauthor)
{
    const std::string& r = m_record;
    // A copy is numbered by counting those already saved; the dash in the pattern keeps spumux.sh
    // and spumux.pid out of the count. The control is the fifth argument. The picture it names is
    // saved as well, because the run folder is removed when the task is stopped, and cat passes
    // the menu stream through unchanged.
    writeScript(r + "/spumux.sh",
                "R='" + r + "'\n"
                "n=$(ls \"$R\" | grep -c '^spumux-')\n"
                "cp \"$5\" \"$R/spumux-$n.xml\"\n"
                "cp \"$(sed -n 's/.*highlight=\"\\([^\"]*\\)\".*/\\1/p' \"$5\")\" \"$R/highlight-$n.png\"\n"
                "[ -e \"$R/wait-spumux\" ] && { echo $$ > \"$R/spumux.pid\"; exec sleep 60; }\n"
                "exec cat\n");
    ::setenv("ZIDORAZI_SPUMUX", (r + "/spumux.sh").c_str(), 1);
    if (!dvdauthor)
        return;
    // The process number comes first, so it is there in each mode, and the control is saved before
    // a wait or an early exit. Otherwise the script makes the two DVD folders in the dest that the
    // control names.
    writeScript(r + "/dvdauthor.sh",
                "R='" + r + "'\n"
                "echo $$ > \"$R/dvdauthor.pid\"\n"
                "n=$(ls \"$R\" | grep -c '^dvdauthor-')\n"
                "cp \"$2\" \"$R/dvdauthor-$n.xml\"\n"
                "[ -f \"$R/wait\" ] && exec sleep 60\n"
                "[ -f \"$R/exit\" ] && exit $(cat \"$R/exit\")\n"
                "dest=$(sed -n 's/.*dest=\"\\([^\"]*\\)\".*/\\1/p' \"$2\" | head -n 1)\n"
                "mkdir -p \"$dest/VIDEO_TS\" \"$dest/AUDIO_TS\" && printf dvd > \"$dest/VIDEO_TS/VIDEO_TS.IFO\"\n");
    ::setenv("ZIDORAZI_DVDAUTHOR", (r + "/dvdauthor.sh").c_str(), 1);
}

FakeTools::~FakeTools()
{
    ::unsetenv("ZIDORAZI_SPUMUX");
    if (m_dvdauthor)
        ::unsetenv("ZIDORAZI_DVDAUTHOR");
}

void FakeTools::setDvdauthorExit(int code)
{
    zido::test::writeFile(m_record + "/exit", std::to_string(code));
}

void FakeTools::setDvdauthorWaits()
{
    zido::test::writeFile(m_record + "/wait", "");
}

void FakeTools::setSpumuxWaits()
{
    zido::test::writeFile(m_record + "/wait-spumux", "");
}

int FakeTools::spumuxPid() const
{
    // Gives 0 unless spumux was told to wait, as the script writes its number in that case alone.
    return std::atoi(zido::test::readFile(m_record + "/spumux.pid").c_str());
}

std::vector<std::string> FakeTools::spumuxControls() const
{
    return recorded(m_record, "spumux-");
}

int FakeTools::spumuxPictureHeight(int n) const
{
    return QImage(QString::fromStdString(m_record + "/highlight-" + std::to_string(n) + ".png")).height();
}

std::vector<std::string> FakeTools::dvdauthorControls() const
{
    return recorded(m_record, "dvdauthor-");
}

int FakeTools::dvdauthorPid() const
{
    return std::atoi(zido::test::readFile(m_record + "/dvdauthor.pid").c_str());
}

void useCopyConverters(COVCreateTask& task, std::set<int> failing)
{
    // The set is copied into the factory, which the task calls later, after this function has
    // returned.
    task.setConverterFactory([failing](OVConverterCallback callback, int id, void* user) -> IOVTaskConverter* {
        return new CopyConverter(callback, id, user, failing.count(id) > 0);
    });
}

void useWaitingConverters(COVCreateTask& task)
{
    task.setConverterFactory([](OVConverterCallback callback, int id, void* user) -> IOVTaskConverter* {
        return new CopyConverter(callback, id, user, false, true);
    });
}

void Events::callback(OVTaskType type, OVActionType action, int percent, int index, void* user, int)
{
    auto* self = static_cast<Events*>(user);
    std::lock_guard<std::mutex> hold(self->m_lock);
    self->m_list.push_back({type, action, percent, index});
}

std::vector<Event> Events::list() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_list;
}

bool Events::has(int type, int action) const
{
    for (const Event& e : list())
        if (e.type == type && e.action == action)
            return true;
    return false;
}

int Events::count(int type) const
{
    int n = 0;
    for (const Event& e : list())
        n += e.type == type;
    return n;
}

bool Events::waitFor(const std::function<bool()>& pred) const
{
    return zido::test::waitOnWorkers(pred, zido::test::kProgramStall, [] { QCoreApplication::processEvents(); },
                                     [this] { return list().size(); });
}

void Events::runFor(std::chrono::milliseconds time) const
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Events::waitOnProgress(const std::function<bool()>& pred, const std::string& folder,
                            double stallSeconds) const
{
    // Progress is the number of events plus the bytes in the folder, so a long write that sends no
    // events still counts as life.
    return zido::test::waitOnProgress(
        pred, [&] { return list().size() + zido::test::bytesUnder(folder); },
        std::chrono::milliseconds(static_cast<int64_t>(stallSeconds * 1000)), [] { QCoreApplication::processEvents(); });
}

std::vector<Box> controlBoxes(const std::string& spumuxControl)
{
    std::vector<Box> boxes;
    xmlDocPtr doc = readControl(spumuxControl);
    if (!doc)
        return boxes;
    std::vector<xmlNodePtr> buttons;
    collect(xmlDocGetRootElement(doc), "button", &buttons);
    // std::stoi throws on empty text, so a button without a coordinate stops the test rather than
    // passing as 0.
    for (xmlNodePtr b : buttons)
        boxes.push_back({std::stoi(attribute(b, "x0")), std::stoi(attribute(b, "y0")), std::stoi(attribute(b, "x1")),
                         std::stoi(attribute(b, "y1"))});
    xmlFreeDoc(doc);
    return boxes;
}

namespace {

// For each pgc of the control file's element group (menus or titles), the
// texts of its children called child.
std::vector<std::vector<std::string>> pgcTexts(const std::string& control, const char* group, const char* child)
{
    std::vector<std::vector<std::string>> pgcs;
    xmlDocPtr doc = readControl(control);
    if (!doc)
        return pgcs;
    std::vector<xmlNodePtr> lists;
    collect(xmlDocGetRootElement(doc), group, &lists);
    for (xmlNodePtr list : lists)
        for (xmlNodePtr pgc = list->children; pgc; pgc = pgc->next) {
            if (!named(pgc, "pgc"))
                continue;
            std::vector<std::string> texts;
            for (xmlNodePtr node = pgc->children; node; node = node->next)
                if (named(node, child))
                    texts.push_back(content(node));
            // Added even when empty, so that the position in the result stays that of the pgc:
            // title 7 is at index 6.
            pgcs.push_back(texts);
        }
    xmlFreeDoc(doc);
    return pgcs;
}

} // namespace

std::vector<std::vector<std::string>> menuCommands(const std::string& dvdauthorControl)
{
    return pgcTexts(dvdauthorControl, "menus", "button");
}

std::vector<std::string> titleCommands(const std::string& dvdauthorControl)
{
    std::vector<std::string> posts;
    for (const auto& texts : pgcTexts(dvdauthorControl, "titles", "post"))
        posts.push_back(texts.empty() ? std::string() : texts.back());
    return posts;
}

int selectPseudoDrive(CDiscora* burner, const std::string& disc)
{
    const std::string name = "stdio file(" + disc + ")";
    // Matched by name, since a drive's index depends on what else is listed. The index is returned
    // only when setDevice accepts it with 0.
    for (int i = 0; i < burner->getDevicesCount(); ++i)
        if (name == burner->getDeviceName(i))
            return burner->setDevice(i) == 0 ? i : -1;
    return -1;
}

std::vector<Box> expectedBoxes(COVMenuControl* facade, int page, int norm)
{
    std::vector<Box> boxes;
    for (const COVRect& r : dvdmenu::buttons(facade, page, norm).rects) {
        // Clamped to a frame 720 wide, with 576 lines for norm 1 and 480 otherwise, because the
        // recorded boxes are compared with these after clamping.
        const OVSpumuxBox b = COVSpumux::ClampButton(CSpumuxButton(r.x, r.y, r.w, r.h), 720, norm == 1 ? 576 : 480);
        boxes.push_back({b.x0, b.y0, b.x1, b.y1});
    }
    return boxes;
}

} // namespace dvdtest
