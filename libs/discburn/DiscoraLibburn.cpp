// The burner's backend over libburn.
#include "DiscoraBackend.h"

#include "OVCoreLib/COVObject.h"

#include <libburn/libburn.h>

using namespace burn; // libburn.h declares its C API in this namespace for C++

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace {

// Reaches optical drives, and plain files that play the part of one, through libburn's C API. A
// backend lists the drives, grabs one by address, and from then on asks that drive for its medium,
// its jobs and their progress. A burn goes through prepareBurn, startBurn, progress until Idle,
// then wroteWell; the libburn objects built by prepareBurn live until freeJob drops them. Libburn
// tells much only through its message queue, so the queue is emptied before each scan or start and
// read right after: the busy code becomes a Busy answer, other text gathers in m_pending until
// takeErrors.
std::mutex g_libraryLock;
int g_libraryUsers = 0;

// The flag is set only after burn_initialize has succeeded, so a failed attempt is repeated by the
// next backend, while later backends merely add to the count.
bool acquireLibrary()
{
    std::lock_guard<std::mutex> hold(g_libraryLock);
    static bool initialised = false;
    if (!initialised) {
        if (!burn_initialize())
            return false;
        // SORRY is also the lowest severity that takeQueued fetches; NEVER keeps libburn from
        // printing messages itself. These are arrays because the C functions take char*, not const
        // char*.
        char queue[] = "SORRY", print[] = "NEVER", prefix[] = "Discora: ";
        burn_msgs_set_severities(queue, print, prefix);
        // A descriptor opened write-only is a write-only pseudo drive.
        burn_allow_drive_role_4(1);
        initialised = true;
    }
    ++g_libraryUsers;
    return true;
}

// The library stays initialised once made: libburn can leave a thread of its
// own behind (seen after a drive could not be grabbed), which would run into a
// finished library when the next burner starts it again.
void releaseLibrary()
{
    std::lock_guard<std::mutex> hold(g_libraryLock);
    if (g_libraryUsers > 0)
        --g_libraryUsers;
}

// Splits at each ';' and drops empty pieces: "stdio:/a;;stdio:/b;" gives two addresses. The
// variable is read at each call, so a value has to be set before the scan that should see it.
std::vector<std::string> extraAddresses()
{
    std::vector<std::string> list;
    const char* value = std::getenv("ZIDORAZI_BURN_EXTRA_DRIVES");
    if (!value)
        return list;
    std::stringstream all(value);
    std::string one;
    while (std::getline(all, one, ';'))
        if (!one.empty())
            list.push_back(one);
    return list;
}

// Profile numbers as the drive reports them. A DVD-RW counts only in its restricted overwrite
// mode; in sequential mode (0x14) it has to be blanked before it can be written anew.
bool overwritableProfile(int profile)
{
    // DVD-RAM, DVD+RW, DVD-RW restricted overwrite, BD-RE, stdio file.
    return profile == 0x12 || profile == 0x1a || profile == 0x13 || profile == 0x43 || profile == 0xffff;
}

// Holds at most one grabbed drive and one prepared job. The object has no lock around them, so
// calls on one backend must not overlap.
class LibburnBackend : public IDiscoraBackend {
public:
    LibburnBackend() : m_ready(acquireLibrary()) {}
    ~LibburnBackend() override
    {
        // The drive goes before the share in the library is given up. The class name is spelled
        // out because a virtual call in a destructor reaches no further than this class.
        LibburnBackend::release();
        if (m_ready)
            releaseLibrary();
    }

    DiscoraStart scan(std::vector<DiscoraDrive>* drives, std::string* error) override
    {
        drives->clear();
        if (!m_ready) {
            *error = "the burning library could not be started";
            return DiscoraStart::Failed;
        }
        // Without this, a busy message left over from an earlier call would be taken for the
        // answer to this scan.
        keepQueued();
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        int scanned = 0;
        // The scan runs in the library's own worker: asked again until done.
        while ((scanned = burn_drive_scan(&infos, &count)) == 0)
            usleep(10000);
        DiscoraStart outcome = DiscoraStart::Started;
        if (scanned < 0) {
            // A negative result may be a passing refusal or a real failure; only the message code
            // tells them apart. Other text has moved to m_pending by then and serves as the
            // reason.
            outcome = takeRefusal(error) ? DiscoraStart::Busy : DiscoraStart::Failed;
            if (outcome == DiscoraStart::Failed)
                *error = m_pending.empty() ? "the drives could not be scanned" : m_pending;
        }
        if (scanned > 0 && infos) {
            for (unsigned int i = 0; i < count; ++i) {
                char address[BURN_DRIVE_ADR_LEN] = {};
                if (burn_drive_d_get_adr(infos[i].drive, address) <= 0)
                    continue;
                std::string vendor(infos[i].vendor), product(infos[i].product);
                // The drive's identification strings can end in blanks: "VENDOR  " and "MODEL 1
                // " are joined to "VENDOR MODEL 1".
                auto trim = [](std::string s) {
                    while (!s.empty() && s.back() == ' ')
                        s.pop_back();
                    return s;
                };
                vendor = trim(vendor);
                product = trim(product);
                drives->push_back({address, vendor.empty() ? product : vendor + " " + product, product});
            }
            // Forgotten at once: no drive stays locked by the program.
            for (unsigned int i = 0; i < count; ++i)
                burn_drive_info_forget(&infos[i], 0);
            burn_drive_info_free(infos);
        }
        // Added after a failed or busy scan too, since these need no hardware.
        // "stdio:/tmp/disc.iso" stays whole as the address, while the product becomes
        // "/tmp/disc.iso".
        for (const std::string& address : extraAddresses()) {
            const std::string path = address.rfind("stdio:", 0) == 0 ? address.substr(6) : address;
            drives->push_back({address, "stdio file", path});
        }
        return outcome;
    }

    // A drive held before is let go first. m_drive is set only on success, and it is what the
    // other methods test, so after a failure they act as if no drive was there.
    bool grab(const std::string& address, bool loadTray) override
    {
        release();
        if (!m_ready)
            return false;
        std::string copy = address;
        if (burn_drive_scan_and_grab(&m_infos, copy.data(), loadTray ? 1 : 0) != 1 || !m_infos) {
            m_infos = nullptr;
            return false;
        }
        m_drive = m_infos[0].drive;
        return true;
    }

    // The order matters: the worker must be idle before the track and its source are freed, and
    // m_drive comes out of m_infos, so the list goes last. Blocks for as long as the drive takes
    // to become idle. A second call returns at once.
    void release() override
    {
        if (!m_drive)
            return;
        cancel();
        while (burn_drive_get_status(m_drive, nullptr) != BURN_DRIVE_IDLE)
            usleep(100000);
        freeJob();
        burn_drive_release(m_drive, 0);
        burn_drive_info_free(m_infos);
        m_drive = nullptr;
        m_infos = nullptr;
    }

    DiscoraMedium medium() override
    {
        DiscoraMedium m;
        if (!m_drive)
            return m;
        // The medium is looked at afresh only while no job runs on the drive.
        if (burn_drive_get_status(m_drive, nullptr) == BURN_DRIVE_IDLE)
            burn_drive_re_assess(m_drive, 0);
        const enum burn_disc_status status = burn_disc_get_status(m_drive);
        m.status = static_cast<int>(status);
        // A full disc counts as present, as it may still be erasable. For an empty tray or an
        // unsuitable disc the status is already stored, so that a change can still be noticed.
        m.present = status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE || status == BURN_DISC_FULL;
        if (!m.present)
            return m;
        m.blank = status == BURN_DISC_BLANK;
        m.appendable = status == BURN_DISC_APPENDABLE;
        m.erasable = burn_disc_erasable(m_drive) == 1;
        int profile = 0;
        char name[80] = {};
        if (burn_disc_get_profile(m_drive, &profile, name) == 1)
            m.profile = name;
        m.overwritable = overwritableProfile(profile);
        m.freeBytes = burn_disc_available_space(m_drive, nullptr);
        int blocks = 0;
        // Blocks are 2048 bytes. The cast comes first because 1,048,576 blocks already make 2 GiB,
        // one more than a 32-bit int can hold.
        if (!m.blank && burn_get_read_capacity(m_drive, &blocks, 0) == 1 && blocks > 0)
            m.usedBytes = static_cast<int64_t>(blocks) * 2048;
        burn_speed_descriptor* speeds = nullptr;
        if (burn_drive_get_speedlist(m_drive, &speeds) == 1) {
            for (burn_speed_descriptor* s = speeds; s; s = s->next)
                if (s->source == 2 && s->write_speed > 0)
                    m.speedsKBs.push_back(s->write_speed);
            burn_drive_free_speedlist(&speeds);
        }
        m.writeSpeedKBs = burn_drive_get_write_speed(m_drive);
        return m;
    }

    // Asks about the medium now in the drive, not about what the drive could handle: a valid name
    // of some other profile gives false. After that the profile must also be on the drive's own
    // list.
    bool canWrite(const std::string& profileName) override
    {
        if (!m_drive)
            return false;
        int current = 0;
        char name[80] = {};
        if (burn_disc_get_profile(m_drive, &current, name) != 1 || profileName != name)
            return false;
        int count = 0;
        int profiles[64];
        char isCurrent[64];
        if (burn_drive_get_all_profiles(m_drive, &count, profiles, isCurrent) != 1)
            return current == 0xffff; // stdio files list no profiles
        for (int i = 0; i < count; ++i)
            if (profiles[i] == current)
                return true;
        return current == 0xffff;
    }

    // Chains fd, fd source, fifo, track, session and disc, then the write options. Until the
    // source exists, the failure paths close fd here; afterwards freeing the source does it, so
    // each path closes it once.
    bool prepareBurn(int fd, int64_t size, int speedKBs, std::string* error) override
    {
        freeJob();
        if (!m_drive) {
            ::close(fd);
            *error = "no drive";
            return false;
        }
        // From here on the source owns fd and closes it when it is freed.
        burn_source* data = burn_fd_source_new(fd, -1, size);
        if (!data) {
            ::close(fd);
            *error = "cannot read the image";
            return false;
        }
        // 4096 chunks of 2048 bytes make a buffer of 8 MiB, which bridges short stalls of the
        // program that writes the image.
        m_source = burn_fifo_source_new(data, 2048, 4096, 0);
        burn_source_free(data); // the fifo holds it
        if (!m_source) {
            *error = "cannot buffer the image";
            return false;
        }
        m_disc = burn_disc_create();
        m_session = burn_session_create();
        m_track = burn_track_create();
        burn_disc_add_session(m_disc, m_session, BURN_POS_END);
        // No offset and no tail; the 1 has an incomplete last sector padded.
        burn_track_define_data(m_track, 0, 0, 1, BURN_MODE1);
        burn_track_set_source(m_track, m_source);
        burn_session_add_track(m_session, m_track, BURN_POS_END);
        m_options = burn_write_opts_new(m_drive);
        burn_write_opts_set_perform_opc(m_options, 0);
        // With multi off the disc is closed after this session, so nothing can be appended later.
        burn_write_opts_set_multi(m_options, 0);
        burn_write_opts_set_simulate(m_options, 0);
        burn_write_opts_set_underrun_proof(m_options, 1);
        char reasons[BURN_REASONS_LEN] = {};
        // Libburn picks a write type that suits medium and job; when none does, it fills reasons
        // with the text passed on here.
        if (burn_write_opts_auto_write_type(m_options, m_disc, reasons, 0) == BURN_WRITE_NONE) {
            *error = std::string("the medium cannot be written: ") + reasons;
            freeJob();
            return false;
        }
        burn_drive_set_speed(m_drive, 0, speedKBs);
        return true;
    }

    DiscoraStart startBurn(std::string* error) override
    {
        if (!m_drive || !m_options) {
            *error = "no drive";
            freeJob();
            return DiscoraStart::Failed;
        }
        // burn_disc_write tells a refusal only through the message queue.
        keepQueued();
        burn_disc_write(m_options, m_disc);
        // Only the busy code counts as a refusal, and the job objects are then kept for another
        // try. Other messages wait in m_pending, and how the burn went is left to wroteWell.
        return takeRefusal(error) ? DiscoraStart::Busy : DiscoraStart::Started;
    }

    void dropBurn() override { freeJob(); }

    DiscoraStart startErase(std::string* error) override
    {
        if (!m_drive) {
            *error = "no drive";
            return DiscoraStart::Failed;
        }
        keepQueued();
        // The 1 asks for fast blanking, which does not go over the whole disc.
        burn_disc_erase(m_drive, 1);
        return takeRefusal(error) ? DiscoraStart::Busy : DiscoraStart::Started;
    }

    DiscoraProgress progress() override
    {
        DiscoraProgress p;
        if (!m_drive)
            return p;
        burn_progress progress {};
        const enum burn_drive_status status = burn_drive_get_status(m_drive, &progress);
        switch (status) {
        case BURN_DRIVE_IDLE: p.phase = DiscoraPhase::Idle; break;
        case BURN_DRIVE_SPAWNING: p.phase = DiscoraPhase::Preparing; break;
        case BURN_DRIVE_WRITING_LEADIN: p.phase = DiscoraPhase::SessionOpen; break;
        case BURN_DRIVE_WRITING_PREGAP: p.phase = DiscoraPhase::OpeningTrack; break;
        case BURN_DRIVE_CLOSING_TRACK: p.phase = DiscoraPhase::ClosingTrack; break;
        case BURN_DRIVE_CLOSING_SESSION: p.phase = DiscoraPhase::ClosingSession; break;
        case BURN_DRIVE_WRITING_LEADOUT: p.phase = DiscoraPhase::Finishing; break;
        case BURN_DRIVE_ERASING:
        case BURN_DRIVE_FORMATTING: p.phase = DiscoraPhase::Erasing; break;
        case BURN_DRIVE_WRITING: p.phase = DiscoraPhase::Writing; break;
        // Only BURN_DRIVE_IDLE may map to Idle, since that means the job has ended; states not
        // listed therefore count as Preparing.
        default: p.phase = DiscoraPhase::Preparing; break;
        }
        // Sector 1,150,000 of 2,300,000 gives 50. While the total is still 0 the percent stays -1,
        // which also avoids dividing by zero. The product is taken in 64 bits because it leaves 32
        // bits beyond 21,474,836 sectors.
        if ((p.phase == DiscoraPhase::Writing || p.phase == DiscoraPhase::Erasing) && progress.sectors > 0)
            p.percent = static_cast<int>(static_cast<int64_t>(progress.sector) * 100 / progress.sectors);
        return p;
    }

    bool wroteWell() override { return m_drive && burn_drive_wrote_well(m_drive) == 1; }

    // Only asks for the end and returns; release is the one that waits for it. An idle drive is
    // left alone.
    void cancel() override
    {
        if (m_drive && burn_drive_get_status(m_drive, nullptr) != BURN_DRIVE_IDLE)
            burn_drive_cancel(m_drive);
    }

    std::string takeErrors() override
    {
        keepQueued();
        std::string text;
        // The swap empties m_pending, so each text is handed out once.
        text.swap(m_pending);
        return text;
    }

private:
    // Takes what the library queued, logging each message. Busy refusals
    // come back through busyText; the rest waits for takeErrors.
    bool takeQueued(std::string* busyText)
    {
        bool busy = false;
        int code = 0, osErrno = 0;
        char message[BURN_MSGS_MESSAGE_LEN];
        char severity[80];
        char minimum[] = "SORRY";
        while (burn_msgs_obtain(minimum, &code, message, &osErrno, severity) == 1) {
            COVObject::LogMessage(OV_LOG_ERROR, "Discora: %s (%s, 0x%x)", message, severity, code);
            if (code == kDriveBusy) {
                busy = true;
                if (busyText)
                    *busyText = message;
                // Busy text stays out of m_pending; otherwise a start that succeeds on a later try
                // would still leave an error behind.
                continue;
            }
            if (!m_pending.empty())
                m_pending += " ";
            m_pending += message;
        }
        return busy;
    }
    // Earlier messages, kept apart from the answer to the next call.
    void keepQueued() { takeQueued(nullptr); }
    bool takeRefusal(std::string* text) { return takeQueued(text); }

    // Goes from the options down to the source, the reverse of how they refer to each other. Null
    // pointers are skipped and all are null afterwards, so it may be called at any point, even on
    // a half-built job.
    void freeJob()
    {
        if (m_options)
            burn_write_opts_free(m_options);
        if (m_track)
            burn_track_free(m_track);
        if (m_session)
            burn_session_free(m_session);
        if (m_disc)
            burn_disc_free(m_disc);
        if (m_source) {
            // The fifo's reading thread must have ended before the fifo goes:
            // freeing only cancels it, and a thread that wakes meanwhile (its
            // input ended as the feeder closed the pipe) goes on in freed
            // memory. It lives while it holds its buffer: "active", "ending",
            // "failing" and "abandoned". One stuck on a full buffer never
            // ends by itself and is left to the cancel after a while.
            const auto status = [this] {
                int size = 0, freeBytes = 0;
                char* text = nullptr;
                return burn_fifo_inquire_status(m_source, &size, &freeBytes, &text);
            };
            const auto threadAlive = [](int s) { return s == 1 || s == 2 || s == 3 || s == 5; };
            int seen = status();
            // At most 200 waits of 25 ms, five seconds in all.
            for (int i = 0; i < 200 && threadAlive(seen); ++i) {
                usleep(25000);
                seen = status();
            }
            // Its buffer goes a few stores before the thread itself.
            if (seen != 0)
                usleep(20000);
            burn_source_free(m_source);
        }
        m_options = nullptr;
        m_track = nullptr;
        m_session = nullptr;
        m_disc = nullptr;
        m_source = nullptr;
    }

    // "A drive operation is still going on"
    static constexpr int kDriveBusy = 0x20102;

    bool m_ready;
    // Messages other than busy ones, joined by blanks; they outlast scans and starts until
    // takeErrors.
    std::string m_pending;
    // Owns the entry that m_drive was taken from, so both are set and dropped together.
    burn_drive_info* m_infos = nullptr;
    burn_drive* m_drive = nullptr;
    burn_source* m_source = nullptr;
    burn_disc* m_disc = nullptr;
    burn_session* m_session = nullptr;
    burn_track* m_track = nullptr;
    burn_write_opts* m_options = nullptr;
};

} // namespace

// Does not return null: if libburn could not be initialised, the backend still exists and its scan
// answers Failed.
std::unique_ptr<IDiscoraBackend> OVMakeLibburnBackend()
{
    return std::make_unique<LibburnBackend>();
}
