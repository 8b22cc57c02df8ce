// One run of the application on a library folder, as the library tests
// start two or three of at once. Arguments: the resource folder (holding
// a.png), a folder for signals, the run's name, then what it does:
//   hold          takes the library lock and keeps it until "release" is there
//   wait-go       says "<name>.ready", waits for "go"
//   add=N[:CAT]   adds N photos of category "c" (or CAT) with the library's
//                 id maker
//   rename=ID:NAME  gives photo ID the name NAME (its title)
//   move=ID:CAT   puts photo ID in category CAT, last there, as a drop does
//   remove=ID[,ID...]  removes the photos, in one write, and their files
//                 with the write that leaves the entries out, as the
//                 explorer does
//   remove-category=ID  removes category ID with its photos (their files
//                 stay), as the explorer does
//   import=NAME   copies a.png to NAME of the folder and files it as a new
//                 photo of category "c", noting its copy's mark, as the
//                 import does
//   name=NAME     copies a.png to NAME of the folder, noting its mark, as
//                 an import names its copy before it enters it
//   enter         files the copy named last as a new photo of category "c"
//                 with that mark, as the import enters it
//   remove-made   removes the photos this run made, with their files
//   settle        waits until this run's writes have gone
//   wait-blocked  waits until this run's write waits for another run's lock
//   wait=SIGNAL   says "<name>.at-SIGNAL" and waits for SIGNAL
//   pause-write   its first write, once it holds the lock, says "<name>.locked"
//                 and waits for "<name>.resume"
//   lockless      as on a file system without locks
//   die-at-unlink=N  the process is killed at its Nth deletion of a photo's
//                 file, as a kill or a power cut there would end it
//   until-quit    says "<name>.pending" when a write waits for the lock (and
//                 "<name>.turned" once the main loop turns after it),
//                 "<name>.written" when it has gone, and ends at "quit"
//   stall         with until-quit: once its write waits for the lock, its
//                 main thread stops (says "<name>.stalled") until
//                 "<name>.unstall" is there, so what the worker did is told
//                 only then
//   bounded-quit  ends as the application quits (a write still waiting for
//                 the lock is kept aside); otherwise a waiting write is
//                 waited for however long it takes
// At its end it writes "<name>.report": the ids it made, one a line, then
// "failures N" and "lockless N". Waits are on files, never on a clock.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "LVLibraryLock.h"
#include "LVLibraryWriter.h"
#include "LVRemovedFiles.h"
#include "StopAtUnlink.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_signals;

bool has(const std::string& name)
{
    return std::filesystem::exists(g_signals + "/" + name);
}

void say(const std::string& name, const std::string& text = "")
{
    const std::string path = g_signals + "/" + name;
    std::ofstream(path + ".part") << text;
    std::filesystem::rename(path + ".part", path); // whole when seen
}

void waitFor(const std::string& name)
{
    while (!has(name))
        ::usleep(500);
}

// "N" or "N:CAT".
void addPhotos(CLVRcLibrary& library, const std::string& step, std::vector<std::string>* made)
{
    const size_t colon = step.find(':');
    const int count = std::stoi(step.substr(0, colon));
    const std::string category = colon == std::string::npos ? "c" : step.substr(colon + 1);
    for (int i = 0; i < count; ++i) {
        const std::string id = library.createID();
        auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
        r->setID(id.c_str());
        r->setCategoryID(category.c_str());
        auto* c = new CLVPictrueRcContext;
        c->setName(id.c_str());
        c->setPath("a.png");
        r->setContext(c);
        library.addResource(r);
        made->push_back(id);
    }
}

// "ID:NAME": photo ID is named NAME, as the title editor does.
void rename(CLVRcLibrary& library, const std::string& step)
{
    const size_t colon = step.find(':');
    CLVResource* r = library.getResourceByID(step.substr(0, colon).c_str());
    if (!r || colon == std::string::npos)
        return;
    r->getContext()->setName(step.substr(colon + 1).c_str());
    library.saveXml(library.getFilePath().substr(0, library.getFilePath().rfind('/')).c_str());
}

// "ID:CAT": one write, as a drop of the photo on the category makes it.
void move(CLVRcLibrary& library, const std::string& step)
{
    const size_t colon = step.find(':');
    CLVResource* r = library.getResourceByID(step.substr(0, colon).c_str());
    if (!r || colon == std::string::npos)
        return;
    CLVRcLibrary::Batch batch(library);
    r->setCategoryID(step.substr(colon + 1).c_str());
    library.moveResourceToCategoryEnd(r);
    batch.markChanged();
}

// A copy named, not yet entered: its name and its mark as made.
struct NamedCopy {
    std::string name;
    std::string mark;
};

// A copy of a.png named name, as the import names it.
NamedCopy nameCopy(const std::string& folder, const std::string& name)
{
    std::error_code error;
    if (!std::filesystem::copy_file(folder + "/a.png", folder + "/" + name, error))
        return {};
    return {name, LVFileMark(folder + "/" + name)};
}

// The named copy filed as the import files it: one write.
void enterCopy(CLVRcLibrary& library, const NamedCopy& copy, std::vector<std::string>* made)
{
    if (copy.name.empty())
        return;
    const std::string& name = copy.name;
    const std::string id = library.createID();
    auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
    r->setID(id.c_str());
    r->setCategoryID("c");
    auto* c = new CLVPictrueRcContext;
    c->setName(id.c_str());
    c->setPath(name.c_str());
    r->setContext(c);
    library.addResource(r);
    library.noteFileSeen(id.c_str(), copy.mark);
    made->push_back(id);
}

// The entries go at once, in one write; their files with the write that
// leaves the entries out. ids: "ID[,ID...]".
void removePhotos(CLVRcLibrary& library, const std::string& ids)
{
    CLVRcLibrary::Batch batch(library);
    std::istringstream in(ids);
    for (std::string id; std::getline(in, id, ',');) {
        const CLVResource* r = library.getResourceByID(id.c_str());
        if (!r)
            continue;
        const std::string file = r->getContext() ? r->getContext()->fullPath() : std::string();
        if (!file.empty())
            library.removeFileWhenWritten(id.c_str(), file);
        library.removeResource(id.c_str());
    }
}

void removeCategory(CLVRcLibrary& library, const std::string& id)
{
    if (library.getResourceCountByCategoryID(id.c_str()) > 0)
        library.removeBatchResourceByCategory(id.c_str());
    library.removeCategory(id.c_str());
}

// Runs the main loop until "quit" is there.
void loopUntilQuit()
{
    QFileSystemWatcher watcher({QString::fromStdString(g_signals)});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [] {
        if (has("quit"))
            QCoreApplication::quit();
    });
    if (!has("quit"))
        QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const std::string folder = argv[1];
    g_signals = argv[2];
    const std::string name = argv[3];
    const std::vector<std::string> steps(argv + 4, argv + argc);
    const auto wants = [&](const std::string& step) { return std::find(steps.begin(), steps.end(), step) != steps.end(); };

    if (wants("hold")) {
        const LVLibraryLock lock(folder + "/lvResourceConfig.xml", true);
        say(name + ".held");
        waitFor("release");
        return lock.held() ? 0 : 1;
    }
    if (wants("lockless"))
        LVLibraryLock::pretendLockless(true);
    std::unique_ptr<zido::test::StopAtUnlink> killed;
    for (const std::string& step : steps)
        if (step.rfind("die-at-unlink=", 0) == 0)
            killed = std::make_unique<zido::test::StopAtUnlink>(folder, std::stoi(step.substr(14)));
    if (wants("pause-write"))
        LVLibraryWriter::setLockedHook([name] {
            if (has(name + ".resume"))
                return;
            say(name + ".locked");
            waitFor(name + ".resume");
        });

    CLVRcLibrary library;
    int failures = 0;
    int lockless = 0;
    library.setSaveFailureCallback([&](const std::string&) { ++failures; });
    library.setLocklessCallback([&] { ++lockless; });
    library.setWrittenCallback([&] { say(name + ".written"); });
    if (!library.loadXml(folder.c_str()))
        return 3;
    if (wants("wait-go")) {
        say(name + ".ready");
        waitFor("go");
    }
    std::vector<std::string> made;
    NamedCopy named;
    for (const std::string& step : steps)
        if (step.rfind("add=", 0) == 0)
            addPhotos(library, step.substr(4), &made);
        else if (step.rfind("rename=", 0) == 0)
            rename(library, step.substr(7));
        else if (step.rfind("move=", 0) == 0)
            move(library, step.substr(5));
        else if (step.rfind("remove=", 0) == 0)
            removePhotos(library, step.substr(7));
        else if (step.rfind("remove-category=", 0) == 0)
            removeCategory(library, step.substr(16));
        else if (step.rfind("import=", 0) == 0)
            enterCopy(library, nameCopy(folder, step.substr(7)), &made);
        else if (step.rfind("name=", 0) == 0)
            named = nameCopy(folder, step.substr(5));
        else if (step == "enter")
            enterCopy(library, named, &made);
        else if (step == "remove-made")
            for (const std::string& id : made)
                removePhotos(library, id);
        else if (step == "settle")
            library.waitForWrites();
        else if (step == "wait-blocked")
            while (!library.writeWaits())
                ::usleep(500);
        else if (step.rfind("wait=", 0) == 0) {
            say(name + ".at-" + step.substr(5));
            waitFor(step.substr(5));
        }
    if (wants("until-quit")) {
        // A write handed over either goes or starts waiting for another run's lock.
        while (library.writePending() && !library.writeWaits())
            ::usleep(500);
        if (library.writeWaits()) {
            say(name + ".pending");
            QTimer::singleShot(0, [name] { say(name + ".turned"); });
            if (wants("stall")) {
                say(name + ".stalled");
                waitFor(name + ".unstall");
            }
        }
        loopUntilQuit();
    }
    if (wants("bounded-quit"))
        library.finishWrites();
    else if (!library.saveXml(folder.c_str()))
        library.waitForWrites();
    std::string report;
    for (const std::string& id : made)
        report += id + "\n";
    report += "failures " + std::to_string(failures) + "\nlockless " + std::to_string(lockless) + "\n";
    say(name + ".report", report);
    return library.writePending() ? 4 : 0;
}
