// A change to a library of 1 000, 10 000 and 20 000 photos, as the explorer makes one (an
// added photo): the time the main thread spends on it, which only hands the change to the
// writer's worker, and the time until the file holds it,
//   free - with the library lock free;
//   held - while another process holds the lock: the time from that process
//          letting go to the file holding the change is told too.
// The start's read of the library (its entries' files looked at, marked).
// And a quit with nothing changed: the time and the writes it makes; a quit
// with a change while another process holds the lock for good: the time it
// takes to end (its changes kept aside for a later write).
// The reference is the previous main's build of this program, whose writes
// went on the main thread: run the two in turn.
// The goal line: the main thread's time for a change grows with the library
// at most in proportion (the largest library's against the first's), and
// stays within 100 ms.
// Usage: bench_library_write [rounds [entries...]]   (5 rounds and 1000 10000 20000
//        entries by default; median, minimum and maximum)
#include "BenchSeries.h"

#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

CLVResource* photo(const std::string& id)
{
    auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
    r->setID(id.c_str());
    r->setCategoryID("c");
    auto* c = new CLVPictrueRcContext;
    c->setName(id.c_str());
    c->setPath("a.png");
    r->setContext(c);
    return r;
}

// A folder with a.png and a library of that many photos naming it.
std::string makeLibrary(const QTemporaryDir& temp, int round, int entries)
{
    const std::string dir = temp.filePath(QString("r%1-%2").arg(entries).arg(round)).toStdString();
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/a.png") << "not read";
    CLVRcLibrary seed;
    {
        CLVRcLibrary::Batch batch(seed);
        for (int i = 0; i < entries; ++i)
            seed.addResource(photo("p" + std::to_string(i)));
    }
    seed.writeNow(dir.c_str());
    return dir;
}

// A process that takes the library lock when told (take) and keeps it until
// let go (release). It is forked before the library is read: forked later,
// every page the library's run then writes would be copied, a cost no other
// run on the machine puts on this one.
struct Holder {
    pid_t pid = -1;
    int go = -1, ready = -1, hold = -1;
    bool taken = false, released = false;

    explicit Holder(const std::string& dir)
    {
        int goPipe[2], readyPipe[2], holdPipe[2];
        if (::pipe(goPipe) != 0 || ::pipe(readyPipe) != 0 || ::pipe(holdPipe) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            // Told by bytes, not by the pipes' ends: a holder forked later
            // holds copies of this one's.
            char c = 0;
            if (::read(goPipe[0], &c, 1) != 1 || c != 'T')
                ::_exit(0);
            const int fd = ::open((dir + "/.lvResourceConfig.xml.lock").c_str(), O_RDWR | O_CREAT, 0644);
            ::flock(fd, LOCK_EX);
            (void)!::write(readyPipe[1], &c, 1);
            (void)!::read(holdPipe[0], &c, 1);
            ::_exit(0);
        }
        ::close(goPipe[0]);
        ::close(readyPipe[1]);
        ::close(holdPipe[0]);
        go = goPipe[1];
        ready = readyPipe[0];
        hold = holdPipe[1];
    }
    // Returns once the lock is held.
    void take()
    {
        char c = 'T';
        (void)!::write(go, &c, 1);
        (void)!::read(ready, &c, 1);
        taken = true;
    }
    void release()
    {
        const char c = 'R';
        (void)!::write(hold, &c, 1);
        released = true;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder()
    {
        const char c = 'Q';
        if (!taken)
            (void)!::write(go, &c, 1);
        else if (!released)
            release();
        for (const int fd : {go, ready, hold})
            if (fd >= 0)
                ::close(fd);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {1000, 10000, 20000};
    QTemporaryDir temp;
    double firstFree = 0, lastFree = 0;
    for (const int entries : sizes) {
        bench::Series load, free, freeToFile, held, toWritten, quit, quitHeld;
        int quitWrites = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::string dir = makeLibrary(temp, round, entries);
            Holder holder(dir), holder2(dir);
            CLVRcLibrary library;
            int writes = 0;
            library.setWrittenCallback([&] { ++writes; });
            auto start = Clock::now();
            library.loadXml(dir.c_str());
            load.add(msSince(start));

            start = Clock::now();
            library.addResource(photo("free" + std::to_string(round)));
            free.add(msSince(start));
            library.waitForWrites();
            freeToFile.add(msSince(start));
            writes = 0;

            holder.take();
            start = Clock::now();
            library.addResource(photo("held" + std::to_string(round)));
            held.add(msSince(start));
            if (!library.writePending())
                std::fprintf(stderr, "the write did not wait for the lock\n");
            start = Clock::now();
            holder.release();
            library.waitForWrites();
            toWritten.add(msSince(start));

            std::ifstream in(dir + "/lvResourceConfig.xml");
            const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (file.find("held" + std::to_string(round)) == std::string::npos || writes != 1)
                std::fprintf(stderr, "the waiting write is not in the file\n");

            // A write replaces the file: a new inode.
            struct stat before {}, after {};
            ::stat((dir + "/lvResourceConfig.xml").c_str(), &before);
            start = Clock::now();
            library.saveXml(dir.c_str());
            library.saveXml(dir.c_str());
            // The worker sees there is nothing to write; the end waits for it.
            library.waitForWrites();
            quit.add(msSince(start));
            ::stat((dir + "/lvResourceConfig.xml").c_str(), &after);
            quitWrites += before.st_ino != after.st_ino;

            holder2.take();
            library.addResource(photo("quit" + std::to_string(round)));
            start = Clock::now();
            if (library.finishWrites() != CLVRcLibrary::EndOfWrites::KeptAside)
                std::fprintf(stderr, "the quit's changes were not kept aside\n");
            quitHeld.add(msSince(start));
            holder2.release();
        }
        std::printf("a library of %d photos:\n", entries);
        std::printf("  main thread, the start's read of the library: %s ms\n", load.text().c_str());
        std::printf("  main thread, change with the lock free: %s ms\n", free.text().c_str());
        std::printf("  from that change to the file holding it (the writer's worker): %s ms\n",
                    freeToFile.text().c_str());
        std::printf("  main thread, change while another process holds the lock: %s ms\n", held.text().c_str());
        std::printf("  from the lock let go to the change in the file: %s ms\n", toWritten.text().c_str());
        std::printf("  quit with nothing changed (two saves and the wait for them): %s ms, %d writes\n", quit.text().c_str(), quitWrites);
        std::printf("  quit with a change while another process holds the lock for good: %s ms\n",
                    quitHeld.text().c_str());
        std::fflush(stdout);
        if (firstFree == 0)
            firstFree = free.median();
        lastFree = free.median();
    }
    const double share = double(sizes.back()) / sizes.front();
    std::printf("goal: a change at %d photos within twice %.0f times its time at %d (%.1f ms against %.1f ms): %s; "
                "at most 100 ms: %s\n",
                sizes.back(), share, sizes.front(), lastFree, 2 * share * firstFree,
                lastFree <= 2 * share * firstFree ? "met" : "NOT MET", lastFree <= 100 ? "met" : "NOT MET");
    return 0;
}
