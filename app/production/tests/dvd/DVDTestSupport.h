#pragma once
// Fixtures of the DVD task's tests: a project of solid-colour slideshows, the
// menu designer over it with a template library of six frames per page, fake
// spumux and dvdauthor programs that keep their control files, converters that
// copy a ready DVD file, and the task's events.
#include "COVCreateTask.h"
#include "SlideshowFixture.h"

#include "CLVSlideshowManager.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CDiscora;
class COVMenuControl;
class DVDMenuZORInfo;
class ScopedResources;

namespace dvdtest {

// count slideshows named "Show i", slideshow i one picture of its own colour
// shown for seconds.
class Project {
public:
    Project(int count, double seconds);
    modeltest::SlideshowFixture fixture;
    CLVSlideshowManager manager;
};

// The designer over a project's titles (six frames per page), at aspect.
class Designer {
public:
    Designer(CLVSlideshowManager* project, int aspect);
    ~Designer();
    COVMenuControl* facade() const { return m_facade.get(); }

private:
    std::unique_ptr<ScopedResources> m_resources;
    std::unique_ptr<DVDMenuZORInfo> m_info;
    std::unique_ptr<COVMenuControl> m_facade;
};

// Puts a fake program in place of spumux and dvdauthor while alive. spumux
// passes its input through; dvdauthor writes a one-file VIDEO_TS into its
// destination. Both keep their control files in record().
class FakeTools {
public:
    explicit FakeTools(bool dvdauthor = true);
    ~FakeTools();
    const std::string& record() const { return m_record; }
    // dvdauthor ends with this code, or waits until it is ended.
    void setDvdauthorExit(int code);
    void setDvdauthorWaits();
    // spumux keeps its control file, then waits until it is ended.
    void setSpumuxWaits();
    // The process id of the waiting spumux, 0 before it runs.
    int spumuxPid() const;
    std::vector<std::string> spumuxControls() const;
    // Height of the highlight picture of spumux run n.
    int spumuxPictureHeight(int n) const;
    std::vector<std::string> dvdauthorControls() const;
    // The process id of the last dvdauthor run, 0 before any.
    int dvdauthorPid() const;

private:
    std::string m_record;
    bool m_dvdauthor;
};

// Installs converters that copy a short DVD file of their context's norm to
// their output (or fail, for the ids in failing) and report on a thread of
// their own.
void useCopyConverters(COVCreateTask& task, std::set<int> failing = {});
// Converters that start and then wait until they are stopped.
void useWaitingConverters(COVCreateTask& task);

struct Event {
    int type, action, percent, index;
};

// The task's reports, collected from any thread.
class Events {
public:
    static void callback(OVTaskType type, OVActionType action, int percent, int index, void* user, int allPercent);
    std::vector<Event> list() const;
    bool has(int type, int action) const;
    int count(int type) const;
    // Runs the main loop until pred holds, as long as the workers and the
    // programs they started keep working or reports keep coming.
    bool waitFor(const std::function<bool()>& pred) const;
    // Runs the main loop for a while: what still comes in that time.
    void runFor(std::chrono::milliseconds time) const;
    // Runs the main loop until pred holds, as long as a production moves: false
    // once no event came and the files under folder did not grow for stallSeconds.
    bool waitOnProgress(const std::function<bool()>& pred, const std::string& folder,
                        double stallSeconds = 120) const;

private:
    mutable std::mutex m_lock;
    std::vector<Event> m_list;
};

// A button as the recorded spumux control file holds it.
struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};
std::vector<Box> controlBoxes(const std::string& spumuxControl);
// The buttons of each menu of a recorded dvdauthor control file, as their
// commands, and the post command of each title.
std::vector<std::vector<std::string>> menuCommands(const std::string& dvdauthorControl);
std::vector<std::string> titleCommands(const std::string& dvdauthorControl);
// Selects the burner's pseudo drive that burns into disc; its index, -1 when
// there is none.
int selectPseudoDrive(CDiscora* burner, const std::string& disc);
// The subpicture buttons a page's designer rectangles become.
std::vector<Box> expectedBoxes(COVMenuControl* facade, int page, int norm);

} // namespace dvdtest
