/*
 * Burns a list of files to a disc, or erases one, through a drive backend and the genisoimage
 * program. setDevice() takes a drive and starts a timer whose poll() refreshes the picture of the
 * medium while idle and, during a job, turns drive progress into callbacks until finishJob()
 * settles the result. A burn lays out links in a private folder, runs genisoimage once for the
 * image's size and again to feed its bytes through a pipe. m_lock guards the shared state:
 * m_starting points to a job still being started, m_job holds one under way, and a new job is
 * refused while either is set.
 */
#include "CDiscora.h"

#include "DiscoraBackend.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVCoreLib/OVIsoVolumeLabel.h"
#include "OVCoreLib/OVUtf8.h"
#include "OVCoreLib/OVClock.h"
#include "OVCoreLib/OVMainThread.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Idle polls only look for a changed disc; during a job the shorter interval keeps the progress
// bar moving.
constexpr int kIdlePollMs = 2000;
constexpr int kBusyPollMs = 200;
constexpr int kSpeedUnit = 1385; // kB/s of 1x DVD
// How long a scan or a start the library refuses as busy is tried again.
constexpr auto kBusyRetryFor = std::chrono::seconds(2);
constexpr auto kBusyRetryPause = std::chrono::milliseconds(100);
// How long a drive that has taken the whole image waits for its program to end.
constexpr auto kImageEndWait = std::chrono::seconds(5);

// Tries attempt again while the library calls it busy, for a bounded time
// or until stopped() says so.
template <typename Attempt, typename Stopped>
DiscoraStart retryWhileBusy(Attempt&& attempt, Stopped&& stopped)
{
    // The deadline is looked at only after a try, so attempt runs at least once; with a pause of
    // 100 ms, 2 s allow about 20 tries.
    const auto until = std::chrono::steady_clock::now() + kBusyRetryFor;
    for (;;) {
        const DiscoraStart outcome = attempt();
        // An outcome other than Busy is returned even when the time is up or a stop was asked for,
        // so a start that succeeded is never lost. A Busy result therefore means that the retries
        // ended without an answer.
        if (outcome != DiscoraStart::Busy || stopped() || std::chrono::steady_clock::now() >= until)
            return outcome;
        std::this_thread::sleep_for(kBusyRetryPause);
    }
}

void raiseOpenFileLimit()
{
    static std::once_flag once;
    // The limit belongs to the process, so one raise serves every burner in it.
    std::call_once(once, [] {
        struct rlimit limit {};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "Discora:Can`t remove the limit.");
            return;
        }
        // Linux refuses "unlimited" while the hard limit is finite.
        limit.rlim_cur = limit.rlim_max;
        // Raising the soft limit up to the hard one needs no privilege. If it is refused, the old
        // limit simply stays.
        setrlimit(RLIMIT_NOFILE, &limit);
    });
}


// "/films/VIDEO_TS/" gives "VIDEO_TS" and "a.txt" gives itself. The path "/" keeps its slash in
// the loop and gives an empty name.
std::string lastComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of data into a pipe, giving up when stop is set.
bool writeToPipe(int fd, const char* data, size_t size, const std::atomic<bool>& stop)
{
    while (size > 0) {
        if (stop)
            return false;
        pollfd p {fd, POLLOUT, 0};
        // The 100 ms limit bounds how long a set stop flag can go unseen while the pipe is full.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        // A timeout and an interrupted poll both lead back to the stop check.
        if (ready <= 0)
            continue;
        // On the writing end of a pipe, POLLERR means that the reading end is closed, so nobody
        // will take the rest.
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // A non-blocking write may take only part of the data; the loop goes on from the first
        // byte not taken.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// One burn or erase under way.
struct CDiscora::Job {
    bool erase = false;
    // Set once a percentage has been passed on, so finishJob() knows there is a bar to fill up.
    bool announced = false;
    // Starts below 0 so that a first reading of 0 percent counts as an advance.
    int lastPercent = -1;
    DiscoraPhase lastPhase = DiscoraPhase::Idle;
    // Set when the job is called off. The stop flag alone does not say that, as finishJob() and
    // endImage() set it too.
    bool cancelled = false;
    // The image program feeding the drive (burns only).
    std::thread image;
    std::atomic<bool> stop{false};
    // The feeder thread writes these results; imageDone is set last, so whoever sees it true can
    // read the final imageOk and delivered.
    std::atomic<bool> imageOk{false};
    std::atomic<bool> imageDone{false};
    // Bytes of the image written into the pipe so far. A burn counts as fed only when this equals
    // size exactly.
    std::atomic<int64_t> delivered{0};
    int64_t size = 0;
    // Once the feeder runs, it closes this end and sets it to -1; other code touches it only after
    // joining the thread.
    int writeFd = -1;
    // Guards the runner pointer, which leads to a local object of measureImage() or feedImage()
    // and is cleared before that object goes.
    std::mutex runnerLock;
    COVProcessRunner* runner = nullptr;
    // Held by the job because genisoimage reads the links inside it until the feeder ends.
    std::unique_ptr<COVRunFolder> folder;

    // Stops the image program and waits for its thread. The order matters: the flag and the cancel
    // let the thread finish, and only after the join may writeFd be read here. After a feeder that
    // has ended by itself nothing is left to do but the join.
    void endImage()
    {
        stop = true;
        {
            std::lock_guard<std::mutex> hold(runnerLock);
            if (runner)
                runner->cancel();
        }
        if (image.joinable())
            image.join();
        if (writeFd >= 0)
            ::close(writeFd);
        writeFd = -1;
    }
};

CDiscora::CDiscora() : CDiscora(OVMakeLibburnBackend()) {}

CDiscora::CDiscora(std::unique_ptr<IDiscoraBackend> backend) : m_backend(std::move(backend))
{
    init();
}

// Runs in the constructor, which therefore can wait up to about 2 s while the library is busy.
// Devices are listed once here; the other methods only index that list.
void CDiscora::init()
{
    raiseOpenFileLimit();
    std::vector<DiscoraDrive> drives;
    std::string error;
    const DiscoraStart scanned =
        retryWhileBusy([&] { return m_backend->scan(&drives, &error); }, [] { return false; });
    if (scanned != DiscoraStart::Started)
        COVObject::LogMessage(OV_LOG_ERROR, "Discora: the drives could not be scanned: %s", error.c_str());
    for (const DiscoraDrive& drive : drives) {
        // Both lists grow together: the device number callers use is the index into each of them.
        m_addresses.push_back(drive.address);
        m_names.push_back(drive.name + "(" + drive.product + ")");
    }
    m_deviceCount = static_cast<int>(m_addresses.size());
    if (m_deviceCount == 0)
        COVObject::LogMessage(OV_LOG_ERROR, "There`s no Available Burn Devices.\n");
}

CDiscora::~CDiscora()
{
    std::unique_ptr<Job> job;
    {
        // Waiting for a start needs a lock that can be let go in between, hence unique_lock.
        std::unique_lock<std::recursive_mutex> hold(m_lock);
        // A start under way on another thread gives up at its next step.
        while (m_starting) {
            m_starting->cancelled = true;
            m_starting->stop = true;
            {
                std::lock_guard<std::mutex> guard(m_starting->runnerLock);
                if (m_starting->runner)
                    m_starting->runner->cancel();
            }
            // The starting thread needs m_lock to clear m_starting; sleeping with the lock held
            // would wait forever.
            hold.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            hold.lock();
        }
        // The erase starter may still be posting to m_timer after it cleared m_starting, so it is
        // joined before the timer is deleted. The join happens without the lock, which the starter
        // may need.
        if (m_eraseStarter.joinable()) {
            std::thread starter = std::move(m_eraseStarter);
            hold.unlock();
            starter.join();
            hold.lock();
        }
        // Taken only after the starter has been joined, since a start that succeeded at the last
        // moment has put its job here.
        job = std::move(m_job);
        if (job) {
            // The feeder first: the drive reads the pipe until it ends.
            job->stop = true;
            {
                std::lock_guard<std::mutex> guard(job->runnerLock);
                if (job->runner)
                    job->runner->cancel();
            }
            m_backend->cancel();
            // The drive must be idle before it is let go.
            while (m_backend->progress().phase != DiscoraPhase::Idle)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (job)
        job->endImage();
    delete m_timer;
    m_timer = nullptr;
    m_backend->release();
}

int CDiscora::getDevicesCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_deviceCount;
}

// Returns null for an index out of range. Otherwise the pointer leads into m_names, which init()
// fills.
const char* CDiscora::getDeviceName(int i)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (i < 0 || i >= m_deviceCount)
        return nullptr;
    return m_names[i].c_str();
}

int CDiscora::getSelectedDeviceIndex()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_selected;
}

// Returns 0 when the drive was taken. It returns -1 and changes nothing for a bad index, for the
// drive already selected, and while a job is starting or running.
int CDiscora::setDevice(int i)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (i == m_selected || i < 0 || i >= m_deviceCount || m_job || m_starting)
            return -1;
        m_releaseAfterJob = false;
        // The old drive is let go before the new one is tried, so a failed grab leaves no drive
        // selected rather than the old one.
        m_backend->release();
        m_disc.reset();
        m_lastState.clear();
        if (!m_backend->grab(m_addresses[i], false)) {
            m_selected = -1;
            COVObject::LogMessage(OV_LOG_ERROR, "Discora: cannot use the drive %s", m_addresses[i].c_str());
            return -1;
        }
        m_selected = i;
        // This fills the disc data at once, without a callback. It also records the state, which
        // the next line clears so that the first poll sees a change.
        refreshSnapshotLocked(false, nullptr);
        m_lastState.clear(); // the first poll tells the drive procedure what it found
    }
    // Status changes are asked for on this thread from now on.
    if (!m_timer) {
        m_timer = new OVTimer;
        m_timer->setCallback([this] { poll(); });
    }
    m_timer->start(kIdlePollMs, true);
    return 0;
}

// A release asked for during a job is only noted; finishJob() carries it out once the drive is
// idle.
void CDiscora::releaseDevice()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_job || m_starting)
        m_releaseAfterJob = true;
    else
        releaseLocked();
}

// The caller holds m_lock and has made sure that no job is using the drive.
void CDiscora::releaseLocked()
{
    m_releaseAfterJob = false;
    if (m_timer)
        m_timer->stop();
    if (m_selected < 0)
        return;
    m_backend->release();
    m_selected = -1;
    m_disc.reset();
    m_lastState.clear();
}

// Restarts the timer with a new interval. It does nothing before the first successful setDevice(),
// which creates the timer.
void CDiscora::startPolling(int intervalMs)
{
    if (m_timer)
        m_timer->start(intervalMs, true);
}

// The object stays owned by the burner and each idle poll replaces it, so the pointer must not be
// kept beyond that. Null means that no disc is known.
CDiscoraDiscInf* CDiscora::getDisciInf()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_disc.get();
}

void CDiscora::clearDiscInf()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_disc.reset();
}

bool CDiscora::canWriteDisc(const char* mediaType)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_selected < 0 || !mediaType)
        return false;
    return m_backend->canWrite(mediaType);
}

// Reads the medium anew and replaces all that was known of it; the caller holds m_lock. A status
// call is only queued in statusCalls, for poll() to make after unlocking.
void CDiscora::refreshSnapshotLocked(bool notify, std::vector<std::pair<unsigned, int64_t>>* statusCalls)
{
    const DiscoraMedium medium = m_backend->medium();
    m_speedCount = static_cast<int>(medium.speedsKBs.size());
    m_supportedSpeeds = 0;
    // Each speed becomes one bit, numbered by its multiple of 1385 kB/s: 5540 gives bit 4 and
    // 11080 gives bit 8, so together the mask is 0x110. The remainder by 32 keeps the shift within
    // the width of the mask.
    for (int speed : medium.speedsKBs)
        m_supportedSpeeds |= 1u << ((speed / kSpeedUnit) % 32);
    if (medium.writeSpeedKBs > 0)
        m_burnSpeed = 1u << ((medium.writeSpeedKBs / kSpeedUnit) % 32);
    if (medium.present) {
        auto disc = std::make_unique<CDiscoraDiscInf>();
        disc->appendable = medium.appendable;
        disc->blank = medium.blank;
        disc->erasable = medium.erasable;
        disc->overwritable = medium.overwritable;
        disc->reserved = medium.reserved;
        disc->freeBytes = medium.freeBytes;
        // An overwritable disc can be written over from the start, so its used bytes count as room
        // too: 1 GB free and 3 GB used give 4 GB.
        disc->overwritableBytes = medium.overwritable ? medium.freeBytes + medium.usedBytes : 0;
        disc->usedBytes = medium.usedBytes;
        disc->mediaType = medium.profile;
        disc->hasMediaType = !medium.profile.empty();
        m_disc = std::move(disc);
    } else {
        m_disc.reset();
    }
    // The three values joined in one string make a change in any of them a change of state, for
    // instance a disc swapped for one with another profile.
    const std::string state =
        std::to_string(medium.present) + "|" + std::to_string(medium.status) + "|" + medium.profile;
    // For the status callback, DISCORA_STARTED stands for a disc being present and
    // DISCORA_PROGRESS for none.
    if (notify && state != m_lastState && statusCalls)
        statusCalls->emplace_back(medium.present ? DISCORA_STARTED : DISCORA_PROGRESS, 0);
    // Recorded even when nobody is told, so a silent refresh, as after a job, uses up the change
    // and the next poll does not report it.
    m_lastState = state;
}

// Null and names of 1024 bytes or more are refused and the earlier name stays. imageArguments()
// later cuts the name to what fits on the disc.
bool CDiscora::setVolumeName(const char* name)
{
    if (!name || std::strlen(name) >= 1024)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_volumeName = name;
    return true;
}

// Reduces a name to capitals, digits and single underscores: "My  trip - 2024!" becomes
// "MY_TRIP_2024". Null, or a name with nothing usable in it, becomes "DVD".
std::string CDiscora::IsoVolumeLabel(const char* name)
{
    // The image writer's label drops accents the same way.
    const std::string ascii = OVFoldToAscii(name ? name : "", '_');
    std::string label;
    for (const char c : ascii) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned value is needed because isalnum and toupper are undefined for negative char
        // values.
        const char out = std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
        // A run of what has no place in the label is one underscore.
        if (out == '_' && (label.empty() || label.back() == '_'))
            continue;
        label += out;
        if (label.size() == kOVIsoLabelBytes)
            break;
    }
    // The last character kept may be an underscore, from trailing punctuation or from the length
    // limit.
    while (!label.empty() && label.back() == '_')
        label.pop_back();
    return label.empty() ? std::string("DVD") : label;
}

// Only notes the path; whether it exists is checked by layOutDiscRoot() when a burn starts. Paths
// beyond the limit are dropped and the earlier ones stay.
void CDiscora::addBurnFile(const char* path, int)
{
    if (!path)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (static_cast<int>(m_paths.size()) >= kMaxPaths) {
        COVObject::LogMessage(OV_LOG_ERROR, "Burn file %s is left out: at most 32 paths.", path);
        return;
    }
    m_paths.emplace_back(path);
}

// Adds the direct entries of the folder, not the folder itself, so they land in the disc's root.
// Names are gathered first and added after the listing succeeded, so a failure half way adds
// nothing.
void CDiscora::addBurnFolderContent(const char* folder)
{
    if (!folder)
        return;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code increment: a listing that fails half way (a disc or a
    // network folder going away) is logged, never an exception.
    std::filesystem::directory_iterator it(folder, ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().string());
    if (ec) {
        COVObject::LogMessage(OV_LOG_ERROR, "Burn folder %s could not be listed: %s; nothing of it is added.", folder,
                              ec.message().c_str());
        return;
    }
    // Directory order is unspecified; sorting makes the order fixed, and with it which entries
    // still fit under the path limit.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        addBurnFile(name.c_str(), static_cast<int>(name.size()));
}

void CDiscora::clearAllFolderAndFile()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_paths.clear();
}

// The function and its user pointer change under one lock, so a reader gets a matching pair. The
// same holds for the two setters below.
void CDiscora::setBurnCallback(DiscoraCallback fn, void* user)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_burnFn = fn;
    m_burnUser = user;
}

void CDiscora::setEraseCallback(DiscoraCallback fn, void* user)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_eraseFn = fn;
    m_eraseUser = user;
}

void CDiscora::setListeningDeviceCallback(DiscoraCallback fn, void* user)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_statusFn = fn;
    m_statusUser = user;
}

// Null means no error is recorded; a job that starts clears the last one. The text belongs to the
// burner and is good only until the next error is set.
const char* CDiscora::getErroInf()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_hasError ? m_errorText.c_str() : nullptr;
}

void CDiscora::setErroInf(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_errorText = text;
    m_hasError = true;
}

const char* CDiscora::GetFileSystemName(unsigned int type)
{
    switch (type) {
    case OV_BURN_FS_ISO9660: return "ISO9660";
    case OV_BURN_FS_JOLIET: return "Joliet";
    case OV_BURN_FS_UDF: return "UDF";
    case OV_BURN_FS_HFSPLUS: return "HFSPlus";
    default: return "Unknown";
    }
}

int CDiscora::getSupportDVDBurnSpeedCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_speedCount;
}

// Finds the set bit number i, counted from the lowest, among bits 0 to 14. With a mask of 0x110,
// index 0 gives 0x10, index 1 gives 0x100 and index 2 gives 0.
OVDVDBurnSpeed CDiscora::getSupportDVDBurnSpeed(int i)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int seen = 0;
    for (int bit = 0; bit < 15; ++bit) {
        if (!(m_supportedSpeeds & (1u << bit)))
            continue;
        if (seen++ == i)
            return 1u << bit;
    }
    return 0;
}

OVDVDBurnSpeed CDiscora::getCurrentDVDBurnSpeed()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_burnSpeed;
}

bool CDiscora::setCurrentDVDBurnSpeed(OVDVDBurnSpeed speed)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A medium that lists no speeds leaves the mask at 0, so no speed can be chosen for it.
    if (!(speed & m_supportedSpeeds))
        return false;
    m_burnSpeed = speed;
    return true;
}

// A job still being started counts as busy, though m_job is not set yet.
bool CDiscora::isBusy()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_job != nullptr || m_starting != nullptr;
}

// Returns -1 when refused, with no callback. It returns 0 both for a running burn and for a start
// that failed later on; that failure is told through the burn callback. The caller waits here
// while the image is measured and the drive is started.
int CDiscora::startBurn(unsigned int mask)
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    if (!m_disc) {
        COVObject::LogMessage(OV_LOG_WARNING, "There`s no available Disc");
        return -1;
    }
    if (m_job || m_starting)
        return -1;
    if (m_disc->getDiscType())
        COVObject::LogMessage(OV_LOG_INFO, "Burn Disc:The Type of Disc is %s.\n", m_disc->getDiscType());
    else
        COVObject::LogMessage(OV_LOG_INFO, "Burn Disc:The Type of Disc is NULL.\n");

    auto job = std::make_unique<Job>();
    job->folder = std::make_unique<COVRunFolder>("burn");
    const std::string root = job->folder->file("root");
    const bool dvdVideo = layOutDiscRoot(root);
    std::string isoLabel;
    const std::vector<std::string> arguments = imageArguments(mask, root, dvdVideo, &isoLabel);
    const int speedKBs = burnSpeedKBs();
    COVObject::LogMessage(OV_LOG_INFO, "Burn prperties %s.", ("verify=no, speed=" + std::to_string(speedKBs) + "kB/s").c_str());

    // The image's size first, without the lock (a stop reaches the
    // program); then its bytes through a pipe into the drive.
    Job* raw = job.get();
    // Set before the lock is let go: it keeps a second job out and lets stopBurn() and the
    // destructor reach this one while m_job is still empty.
    m_starting = raw;
    hold.unlock();
    job->size = measureImage(raw, arguments);
    hold.lock();
    std::string why;
    int writeFd = -1;
    // Checked first because a stopped measurement also returns 0 and would otherwise be reported
    // as a failed image.
    if (raw->cancelled)
        why = "cancelled";
    else if (job->size <= 0)
        why = "the image of the disc could not be made";
    else
        writeFd = handImageToDrive(hold, raw, speedKBs, &why);
    // m_job is filled before the lock is let go again, so no other thread sees the burner as idle
    // in between.
    m_starting = nullptr;
    if (writeFd < 0)
        return failBurn(raw->cancelled ? std::string("cancelled") : why);
    job->writeFd = writeFd;
    // The thread works on copies of the arguments and on raw. That pointer stays good because
    // endImage() joins the thread before the job is destroyed. writeFd must be set before this
    // line, as the thread uses it.
    raw->image = std::thread([raw, arguments, isoLabel] { feedImage(raw, arguments, isoLabel); });
    m_job = std::move(job);
    m_hasError = false;
    m_errorText.clear();
    if (raw->cancelled) // stopped while it started: the drive stops too
        m_backend->cancel();
    OVTimer* timer = m_timer;
    hold.unlock();
    // The progress is asked for on the main thread, where the timer lives;
    // dropped when the burner (and its timer) has gone by then.
    if (timer)
        OVPerformOnMainThread(timer, [this] { startPolling(kBusyPollMs); });
    return 0;
}

// Returns whether a listed folder is named exactly VIDEO_TS. Paths that do not exist are logged
// and skipped, and the burn goes on with the others.
bool CDiscora::layOutDiscRoot(const std::string& root)
{
    // The disc's root holds each listed path under its own name: laid out as
    // links in a private folder, which genisoimage follows (-f); its DVD-Video
    // layout needs a real folder, not graft points.
    ::mkdir(root.c_str(), 0700);
    bool dvdVideo = false;
    for (const std::string& path : m_paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "Burn file %s is`t exists.", path.c_str());
            continue;
        }
        const std::string name = lastComponent(path);
        if (S_ISDIR(st.st_mode)) {
            COVObject::LogMessage(OV_LOG_INFO, "Burn Disc:Add Folder %s.\n", path.c_str());
            dvdVideo = dvdVideo || name == "VIDEO_TS";
        } else {
            COVObject::LogMessage(OV_LOG_INFO, "Burn Disc:Add File %s.\n", path.c_str());
        }
        // Of two paths with the same last component, such as /a/x.txt and /b/x.txt, the second
        // link fails because the name is taken, and only the first reaches the disc.
        if (::symlink(path.c_str(), (root + "/" + name).c_str()) != 0)
            COVObject::LogMessage(OV_LOG_ERROR, "Burn file %s is left out: %s", path.c_str(), std::strerror(errno));
    }
    return dvdVideo;
}

// The same list serves the sizing run and the writing run; the size promised to the drive fits the
// image only if both get the same options.
std::vector<std::string> CDiscora::imageArguments(unsigned int mask, const std::string& root, bool dvdVideo,
                                                  std::string* isoLabel) const
{
    if (mask & OV_BURN_FS_HFSPLUS)
        COVObject::LogMessage(OV_LOG_WARNING, "Burn Disc: HFS Plus cannot be written here and is left out.");
    const std::string discName = OVCutUtf8(m_volumeName, kMaxDiscNameBytes);
    if (discName.size() < m_volumeName.size())
        COVObject::LogMessage(OV_LOG_WARNING, "Burn Disc: the disc name %s is cut to %s.", m_volumeName.c_str(),
                              discName.c_str());
    *isoLabel = IsoVolumeLabel(discName.c_str());
    COVObject::LogMessage(OV_LOG_INFO, "Burn Disc: volume %s, ISO 9660 label %s.\n", discName.c_str(),
                          isoLabel->c_str());
    // With UDF and Joliet asked for and a VIDEO_TS folder listed, this ends up as -quiet
    // -input-charset utf-8 -f -V name -udf -J -dvd-video root.
    std::vector<std::string> arguments = {"-quiet", "-input-charset", "utf-8", "-f", "-V", discName};
    if (mask & OV_BURN_FS_UDF)
        arguments.push_back("-udf");
    if (mask & OV_BURN_FS_JOLIET)
        arguments.push_back("-J");
    // genisoimage's DVD-Video layout brings UDF with it: only with UDF asked for.
    if (dvdVideo && (mask & OV_BURN_FS_UDF))
        arguments.push_back("-dvd-video");
    arguments.push_back(root);
    return arguments;
}

// Turns the highest set bit back into kB/s: 0x100 is bit 8 and gives 8 * 1385 = 11080. Bit 0
// alone, or no bit, gives 0.
int CDiscora::burnSpeedKBs() const
{
    for (int bit = 31; bit > 0; --bit)
        if (m_burnSpeed & (1u << bit))
            return bit * kSpeedUnit;
    return 0;
}

// Runs without m_lock, so the burner stays usable meanwhile. Returns 0 when the program failed or
// was stopped, which startBurn() takes as no image.
int64_t CDiscora::measureImage(Job* raw, const std::vector<std::string>& arguments)
{
    COVProcessRunner sizer("genisoimage", "ZIDORAZI_GENISOIMAGE");
    std::vector<std::string> sizing = arguments;
    // Put in front so that the root folder stays the last argument.
    sizing.insert(sizing.begin(), "-print-size");
    sizer.setArguments(sizing);
    std::string output;
    sizer.setOutputHandler([&](const char* data, size_t size) {
        output.append(data, size);
        // Only one number is expected, so no more than a small amount of output is accepted.
        return output.size() < 4096;
    });
    {
        std::lock_guard<std::mutex> guard(raw->runnerLock);
        // Checked under the same lock that publishes the runner. A stop that comes earlier is seen
        // here, and one that comes later finds the runner and cancels it.
        if (raw->stop)
            return 0;
        raw->runner = &sizer;
    }
    const bool sized = sizer.run().ok();
    std::lock_guard<std::mutex> guard(raw->runnerLock);
    // sizer is a local object: the pointer must be gone before it is.
    raw->runner = nullptr;
    // genisoimage prints the size in sectors of 2048 bytes: 1000 means 2048000 bytes. Output that
    // is not a number reads as 0.
    return sized ? std::atoll(output.c_str()) * 2048 : 0;
}

// Entered and left with hold locked, though it is let go in between. Returns the pipe's writing
// end, which the caller then owns, or -1 with the cause in why.
int CDiscora::handImageToDrive(std::unique_lock<std::recursive_mutex>& hold, Job* raw, int speedKBs, std::string* why)
{
    int fds[2];
    // Without O_CLOEXEC a child program could inherit the writing end, and the drive would not see
    // the end of the data while that copy stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        return -1;
    }
    // A blocking write of a whole chunk would wait forever once the drive
    // stops reading; non-blocking writes let the feeder see its stop flag.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string error;
    // The backend owns the reading end from here on.
    if (!m_backend->prepareBurn(fds[0], raw->size, speedKBs, &error)) {
        ::close(fds[1]);
        const std::string queued = m_backend->takeErrors();
        *why = error + (queued.empty() ? "" : ": " + queued);
        return -1;
    }
    // Let go during the retries, with each try locking again, so that stopBurn() can get in and
    // set the cancelled flag that ends them.
    hold.unlock();
    const DiscoraStart started = retryWhileBusy(
        [&] {
            std::lock_guard<std::recursive_mutex> again(m_lock);
            return m_backend->startBurn(&error);
        },
        [raw] { return raw->cancelled; });
    hold.lock();
    if (started != DiscoraStart::Started) {
        // The pipe's end first: a fifo that started reading sees its input end.
        ::close(fds[1]);
        m_backend->dropBurn();
        const std::string queued = m_backend->takeErrors();
        *why = error + (queued.empty() ? "" : (error.empty() ? "" : ": ") + queued);
        return -1;
    }
    return fds[1];
}

// The body of the job's image thread. It uses the job and its own arguments but never m_lock, so
// it can be joined by a thread holding that lock.
void CDiscora::feedImage(Job* raw, const std::vector<std::string>& arguments, const std::string& isoLabel)
{
    COVProcessRunner runner("genisoimage", "ZIDORAZI_GENISOIMAGE");
    runner.setArguments(arguments);
    // genisoimage writes the one -V name into every volume descriptor; the
    // UDF one keeps it as typed, the ISO 9660 one gets the d-character label.
    OVIsoLabelPatch patch(isoLabel);
    std::string head;
    runner.setOutputHandler([raw, &patch, &head](const char* data, size_t size) {
        // The bytes delivered before this chunk are its offset in the image, which tells whether
        // the label's place can lie in it.
        const int64_t at = raw->delivered;
        if (OVIsoLabelPatch::reaches(at)) {
            // The handler's data is read-only, so the patch works on a copy, which must live until
            // the write below is done.
            head.assign(data, size);
            patch.apply(at, head.data(), head.size());
            data = head.data();
        }
        // A refused chunk is not counted, so delivered stays short of size and finishJob() sees an
        // incomplete image.
        if (!writeToPipe(raw->writeFd, data, size, raw->stop))
            return false;
        raw->delivered += static_cast<int64_t>(size);
        return true;
    });
    {
        std::lock_guard<std::mutex> guard(raw->runnerLock);
        // As in measureImage(), testing the flag and publishing the runner under one lock leaves
        // no gap for a stop to be missed.
        if (raw->stop) {
            // Stopped before the image program ran: the drive still
            // waits on the pipe, and only its end lets it go idle.
            ::close(raw->writeFd);
            raw->writeFd = -1;
            raw->imageDone = true;
            return;
        }
        raw->runner = &runner;
    }
    const OVProcessResult result = runner.run();
    {
        std::lock_guard<std::mutex> guard(raw->runnerLock);
        raw->runner = nullptr;
    }
    // Stored before imageDone, so that a reader who sees imageDone gets the final result.
    raw->imageOk = result.ok();
    // The end of the data for the drive.
    ::close(raw->writeFd);
    raw->writeFd = -1;
    raw->imageDone = true;
}

// Called with m_lock held. Its 0 is what startBurn() returns: the failure itself travels by the
// callback and the error text.
int CDiscora::failBurn(const std::string& why)
{
    m_errorText = why;
    m_hasError = true;
    COVObject::LogMessage(OV_LOG_ERROR, "%s\n", ("Failed to Burn the DVD. Error info: " + why + ".\n").c_str());
    DiscoraCallback fn = m_burnFn;
    void* user = m_burnUser;
    // Only copies of the function and its user pointer go along, so this call does not need the
    // burner to exist any more.
    OVPerformOnMainThread([fn, user] {
        if (fn)
            fn(DISCORA_FINISHED, 0, 0, user);
    });
    return 0;
}

// Only asks for the stop and returns; the end is told later through the burn callback. An erase is
// left alone.
void CDiscora::stopBurn()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Job* job = m_job ? m_job.get() : m_starting;
    if (!job || job->erase)
        return;
    job->cancelled = true;
    // While the burn is still being started the drive is not cancelled here; startBurn() does so
    // once the job is in place.
    if (m_job)
        m_backend->cancel();
    job->stop = true;
    // Where both locks are needed, m_lock is taken first and runnerLock second; the reverse order
    // could deadlock.
    std::lock_guard<std::mutex> guard(job->runnerLock);
    if (job->runner)
        job->runner->cancel();
}

// Returns -1 with an error text and no callback when no drive is selected or a job is in the way.
// A 0 only says that the attempt has begun.
int CDiscora::startErase()
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    if (m_selected < 0 || m_job || m_starting) {
        m_errorText = m_selected < 0 ? "Failed to Erase the DVD. Error code: 0.Cause: no drive is selected.\n"
                                     : "Failed to Erase the DVD. Error code: 0.Cause: the drive is busy.\n";
        m_hasError = true;
        return -1;
    }
    // The library may call the drive busy for a while: it is asked again on
    // a thread of its own, so the caller (the wizard's thread) never waits,
    // and the lock is taken for each try only. The end comes as a callback.
    auto job = std::make_unique<Job>();
    job->erase = true;
    m_starting = job.get();
    // Assigning to a std::thread that is still joinable ends the program, so the earlier one is
    // moved out first and joined below.
    std::thread ended = std::move(m_eraseStarter);
    m_eraseStarter = std::thread([this, owned = std::move(job)]() mutable { beginErase(std::move(owned)); });
    hold.unlock();
    // An earlier starter has cleared m_starting: it has as good as returned.
    if (ended.joinable())
        ended.join();
    return 0;
}

// Runs on the starter thread and owns the job until the drive has started, when m_job takes it
// over for poll() to follow.
void CDiscora::beginErase(std::unique_ptr<Job> job)
{
    Job* raw = job.get();
    std::string error;
    bool cancelled = false;
    const DiscoraStart started = retryWhileBusy(
        [&] {
            std::lock_guard<std::recursive_mutex> again(m_lock);
            // Copied under the lock, so that the stop test, which runs without it, reads only this
            // thread's own variable.
            cancelled = raw->cancelled;
            return cancelled ? DiscoraStart::Failed : m_backend->startErase(&error);
        },
        [&] { return cancelled; });
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    // Cleared in the same locked stretch that fills m_job, so the burner does not look idle in
    // between.
    m_starting = nullptr;
    OVTimer* timer = m_timer;
    if (started == DiscoraStart::Started) {
        // Also when the burner is going: its destructor stops the drive.
        m_job = std::move(job);
        m_hasError = false;
        hold.unlock();
        if (timer)
            OVPerformOnMainThread(timer, [this] { startPolling(kBusyPollMs); });
        return;
    }
    // Only the destructor cancels an erase, so there is nobody left to tell.
    if (raw->cancelled)
        return;
    const std::string queued = m_backend->takeErrors();
    const std::string cause = error + (queued.empty() ? "" : (error.empty() ? "" : ": ") + queued);
    m_errorText = "Failed to Erase the DVD. Error code: 0.Cause: " + cause + ".\n";
    m_hasError = true;
    COVObject::LogMessage(OV_LOG_ERROR, "%s\n", ("Failed to Erase the DVD. Error info: " + cause + ".\n").c_str());
    const DiscoraCallback fn = m_eraseFn;
    void* user = m_eraseUser;
    hold.unlock();
    // Told on the main thread, where every callback runs; dropped when the
    // burner (and its timer) has gone by then.
    if (timer)
        OVPerformOnMainThread(timer, [this, fn, user] {
            {
                // finishJob() never runs for an erase that did not start, so a release noted
                // meanwhile is carried out here, unless a new job has begun.
                std::lock_guard<std::recursive_mutex> again(m_lock);
                if (m_releaseAfterJob && !m_job && !m_starting)
                    releaseLocked();
            }
            if (fn)
                fn(DISCORA_FINISHED, 0, 0, user);
        });
}

// Called by the timer. Callbacks are gathered under the lock and made after it is let go, so a
// slow one does not hold up other threads.
void CDiscora::poll()
{
    std::vector<std::pair<unsigned, int64_t>> statusCalls, jobCalls;
    bool erase = false;
    bool ended = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // During a start the drive belongs to the starting thread, and there is no job to report
        // on yet.
        if (m_selected < 0 || m_starting)
            return;
        if (!m_job) {
            refreshSnapshotLocked(true, &statusCalls);
        } else {
            Job& job = *m_job;
            erase = job.erase;
            const DiscoraProgress progress = m_backend->progress();
            const char* tag = erase ? "Erase Disc" : "Burn DISC";
            // Each phase is logged when it is first seen; one that comes and goes between two
            // polls leaves no line.
            if (progress.phase != job.lastPhase) {
                switch (progress.phase) {
                case DiscoraPhase::SessionOpen:
                    COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Session Open ***************\n");
                    break;
                case DiscoraPhase::Preparing:
                    if (erase)
                        COVObject::LogMessage(OV_LOG_INFO, "************ Erase Disc:Preparing ************\n");
                    else
                        COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Preparing ***************\n");
                    break;
                case DiscoraPhase::OpeningTrack:
                    COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Opening Track ***************\n");
                    break;
                case DiscoraPhase::ClosingTrack:
                    COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Closing Track ***************\n");
                    break;
                case DiscoraPhase::ClosingSession:
                    COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Closing Session ***************\n");
                    break;
                case DiscoraPhase::Finishing:
                    COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Complete ***************\n");
                    break;
                default: break;
                }
                job.lastPhase = progress.phase;
            }
            const bool working = progress.phase == DiscoraPhase::Writing || progress.phase == DiscoraPhase::Erasing;
            // Only an advance is passed on: readings of 0, 3, 3, 2 and 7 give calls for 0, 3 and
            // 7, so the bar never runs backwards.
            if (working && progress.percent >= 0 && progress.percent > job.lastPercent) {
                if (job.lastPercent < 0 && progress.percent == 0) {
                    if (erase)
                        COVObject::LogMessage(OV_LOG_INFO, "************ Erase Disc: Begin ************\n");
                    else
                        COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Start ***************\n");
                    jobCalls.emplace_back(DISCORA_STARTED, 0);
                }
                job.lastPercent = std::min(progress.percent, 100);
                jobCalls.emplace_back(DISCORA_PROGRESS, job.lastPercent);
                job.announced = true; // the bar shows: it is filled before the end is said
            }
            (void)tag;
            ended = progress.phase == DiscoraPhase::Idle;
        }
    }
    // Called without the lock, as it may wait for the image program. An idle phase adds no
    // progress, so jobCalls is empty here and nothing follows the final callback.
    if (ended)
        finishJob(false);
    DiscoraCallback statusFn, jobFn;
    void *statusUser, *jobUser;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        statusFn = m_statusFn;
        statusUser = m_statusUser;
        // The local flag decides, since finishJob() may have taken m_job away by now.
        jobFn = erase ? m_eraseFn : m_burnFn;
        jobUser = erase ? m_eraseUser : m_burnUser;
    }
    for (const auto& call : statusCalls)
        if (statusFn)
            statusFn(call.first, call.second, 0, statusUser);
    for (const auto& call : jobCalls)
        if (jobFn)
            jobFn(call.first, call.second, 0, jobUser);
}

// Settles a job whose drive has gone idle: ends the feeder, judges the result, refreshes the disc
// data and tells the callback. The drive is released or slow polling resumes before the callback
// runs.
void CDiscora::finishJob(bool)
{
    std::unique_ptr<Job> job;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Moving the job out makes a second call return at the null test, so the end is told once.
        job = std::move(m_job);
    }
    if (!job)
        return;
    // A drive that took the whole image lets its program end by itself; one
    // that stopped reading ends the program.
    if (!job->erase && !job->cancelled && job->delivered.load() == job->size) {
        const auto until = std::chrono::steady_clock::now() + kImageEndWait;
        while (!job->imageDone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool fedWell = job->erase || (job->imageOk.load() && job->delivered.load() == job->size);
    if (!job->erase && !fedWell)
        job->stop = true;
    job->endImage();
    // Judged again after the join, because the feeder may have finished its last steps since the
    // first look.
    const bool imageOk = job->erase || (job->imageOk.load() && job->delivered.load() == job->size);
    DiscoraCallback fn;
    void* user;
    bool success;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const std::string queued = m_backend->takeErrors();
        if (job->erase) {
            const DiscoraMedium medium = m_backend->medium();
            // An erase is judged by the disc itself: no errors queued, and a medium that now reads
            // as blank.
            success = queued.empty() && medium.present && medium.blank;
        } else {
            // All three must hold, since the drive's own verdict does not tell whether the image
            // program delivered everything.
            success = !job->cancelled && imageOk && m_backend->wroteWell();
        }
        const char* what = job->erase ? "Erase" : "Burn";
        if (success) {
            if (job->erase)
                COVObject::LogMessage(OV_LOG_INFO, "************ Erase Disc:Complete ************\n");
            else
                COVObject::LogMessage(OV_LOG_INFO, "*************** Burn DISC: Success ***************\n");
        } else {
            std::string cause = queued;
            // Tested first because a cancelled burn usually leaves an incomplete image too, and
            // the cancel is the real cause.
            if (job->cancelled)
                cause = "cancelled";
            else if (!imageOk)
                cause = "the image program did not deliver the whole image" + (queued.empty() ? "" : "; " + queued);
            else if (cause.empty())
                cause = "the drive reported a failed write";
            if (job->erase)
                m_errorText = "Failed to Erase the DVD. Error code: 0.Cause: " + cause + ".\n";
            else
                m_errorText = "Burn DISC: Failed.  Error Code: 0.Cause: " + cause + ".\n";
            m_hasError = true;
            COVObject::LogMessage(OV_LOG_ERROR, "%s\n",
                                  (std::string("Failed to ") + what + " the DVD. Error info: " + cause + ".\n").c_str());
        }
        // The disc has changed, so its data is read anew, without a status call: the job's own
        // callback tells of the end.
        refreshSnapshotLocked(false, nullptr);
        fn = job->erase ? m_eraseFn : m_burnFn;
        user = job->erase ? m_eraseUser : m_burnUser;
        // releaseLocked() stops the timer, so polling is resumed only when the drive is kept.
        if (m_releaseAfterJob)
            releaseLocked();
        else
            startPolling(kIdlePollMs);
    }
    // The drive may go idle between two polls, after the last percentage we
    // saw: a finished job still shows its bar full before it says so.
    if (fn && success && job->announced && job->lastPercent < 100)
        fn(DISCORA_PROGRESS, 100, 0, user);
    // The last call for this job, made without the lock; the second argument is 1 for success and
    // 0 for failure or a cancel.
    if (fn)
        fn(DISCORA_FINISHED, success ? 1 : 0, 0, user);
}
