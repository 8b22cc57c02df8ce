/*
 * Makes small DVDs for tests and reads them back for comparison. Synthetic clips go through the
 * video converter, the menu clip gets its buttons from the spumux wrapper, and the authoring class
 * builds the disc folder; readDvd then uses libdvdread to collect titles, languages, durations and
 * button areas from the result. Both the spumux wrapper and the authoring class are shared
 * instances, so two discs must not be authored at the same time. Further helpers list folders, run
 * programs and unpack disc images.
 */
#include "DvdFixture.h"

#include "ConverterFixtures.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVDVDAuthor/OVDVDAuthor.h"
#include "OVSpumux/OVSpumux.h"
#include "TestSupport.h"
#include "FolderListing.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace dvdfix {

// Converts a synthetic source of the given length into a DVD stream and returns its path, or an
// empty string unless the converter ends with the COMPLETE message.
std::string makeDvdFile(int norm, int aspect, double seconds, const std::string& folder, const std::string& name,
                        bool withSound)
{
    const std::string path = folder + "/" + name;
    OVFakeSourceConfig config = convfix::timedConfig(seconds);
    if (!withSound)
        config.audioLength = 0;
    OVFakeSource source(config);
    auto context = convfix::dvdContext(norm, aspect);
    // Handed to the converter as the callback's user pointer, so it is declared first and thereby
    // destroyed after it.
    convfix::Recorder recorder;
    COVVideoConverter converter(&convfix::Recorder::callback, 1, &recorder);
    if (convfix::convert(converter, recorder, &source, context.get(), path) != OV_CONVERTER_MSG_COMPLETE)
        return {};
    return path;
}

const std::vector<ButtonRect>& smallDvdButtons()
{
    static const std::vector<ButtonRect> buttons = {
        {100, 101, 200, 80},
        {400, 100, 200, 81},
        {600, 300, 200, 80}, // reaches past the right edge
    };
    return buttons;
}

// The areas expected on the disc for a picture of the given height, passed through the production
// clamping so that the third button, reaching to 600 + 200 = 800, is limited to the 720-pixel
// width.
std::vector<Box> smallDvdBoxes(int lines)
{
    std::vector<Box> boxes;
    for (const ButtonRect& b : smallDvdButtons()) {
        const OVSpumuxBox box = COVSpumux::ClampButton(CSpumuxButton(b.x, b.y, b.width, b.height), 720, lines);
        boxes.push_back({box.x0, box.y0, box.x1, box.y1});
    }
    return boxes;
}

namespace {
void recordAuthor(unsigned int message, int percent, int64_t, void* user)
{
    // Authoring without an event list passes null here, and the events are then dropped.
    if (user)
        static_cast<std::vector<AuthorEvent>*>(user)->push_back({message, percent});
}
} // namespace

// Builds a disc with one menu page and two titles under folder and returns the DVD path, or an
// empty string if any stage fails. The menu has to be multiplexed with its buttons before
// authoring, since the disc is made from that second file and not from the plain clip.
std::string authorSmallDvd(int norm, int aspect, const std::string& folder, std::vector<AuthorEvent>* events)
{
    const std::string menu = makeDvdFile(norm, aspect, 1.0, folder, "menu0.mpg", false);
    const std::string first = makeDvdFile(norm, aspect, 2.0, folder, "zor0.mpg");
    const std::string second = makeDvdFile(norm, aspect, 2.0, folder, "zor1.mpg");
    if (menu.empty() || first.empty() || second.empty())
        return {};
    COVSpumux* spumux = COVSpumux::GetInstance();
    spumux->BeginSpumux();
    spumux->ClearButton();
    for (const ButtonRect& b : smallDvdButtons()) {
        CSpumuxButton button(b.x, b.y, b.width, b.height);
        spumux->AddButton(&button);
    }
    spumux->EndAddButton(720, norm == 1 ? 576 : 486, nullptr);
    spumux->SetWidescreen(aspect == 1);
    SpumuxParam param;
    const std::string muxed = folder + "/menu0_Infor.mpg";
    OVSetSpumuxParam(&param, menu.c_str(), muxed.c_str(), nullptr);
    const int muxedResult = spumux->DoSpumux(&param);
    // Called before the result is examined, so the session is closed after a failure too.
    spumux->EndSpumux();
    if (muxedResult != 0)
        return {};

    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    // The instance is shared, so entries left by another test would end up on this disc. The lists
    // are emptied again after the run for the same reason.
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    COVDVDAuthorMenu page(muxed.c_str());
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, 0));
    // The second button plays title 1 and the third title 0, so a mix-up between button order and
    // title order would show.
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 1));
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 0));
    author->addAuthorMenu(&page);
    // Both return to menu 0, the only page; another index would be refused by the author's input
    // check.
    COVDVDAuthorTitle t0(first.c_str(), 0), t1(second.c_str(), 0);
    author->addAuthorTitle(&t0);
    author->addAuthorTitle(&t1);
    COVDVDAuthorOptions options("en", false, false);
    options.setVideo(COVDVDAuthorVideo(OVNorm(norm), OVPixAspect(aspect), 720, 480));
    options.setAudio(COVDVDAuthorAudio(OV_DVD_AUDIO_AC3, 48000, 2));
    author->setAuthorOptions(&options);
    const std::string out = folder + "/DVD";
    COVDVDAuthorParam authorParam(out.c_str(), &recordAuthor, events);
    const bool ok = author->doDVDAuthor(&authorParam);
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    return ok ? out : std::string();
}

// Authoring is slow, so one 576-line widescreen disc is made per process and shared. Tests should
// only read it. A failed attempt is kept too: the path then stays empty for later callers.
const std::string& authoredDvd()
{
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] { path = authorSmallDvd(1, 1, zido::test::makeTempFolder("smalldvd"), nullptr); });
    return path;
}

namespace {

// Converts the disc's packed time. Each byte holds two decimal digits, so 0x59 is 59; the top two
// bits of frame_u give the frame rate and the rest the frames. With 2 seconds and frame_u 0x52,
// the rate code is 1 (25 fps) and the frames are 12, giving 2.48. An unknown rate code drops the
// frames and avoids dividing by zero.
double seconds(const dvd_time_t& t)
{
    auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
    const int rateCode = (t.frame_u & 0xC0) >> 6;
    const double fps = rateCode == 1 ? 25.0 : rateCode == 3 ? 29.97 : 0.0;
    const int frames = bcd(t.frame_u & 0x3F);
    return bcd(t.hour) * 3600 + bcd(t.minute) * 60 + bcd(t.second) + (fps > 0 ? frames / fps : 0.0);
}

bool isNavPack(const unsigned char* block)
{
    // Pack header, system header, then the PCI packet (private stream 2, substream 0).
    return block[14] == 0 && block[15] == 0 && block[16] == 1 && block[17] == 0xBB && block[41] == 0xBF &&
           block[44] == 0x00;
}

// The two letters are packed into one number, high byte first: 0x656E is "en". Both 0 and 0xFFFF
// count as no language.
std::string language(uint16_t code)
{
    if (code == 0 || code == 0xFFFF)
        return {};
    return std::string{char(code >> 8), char(code & 0xFF)};
}

// Durations from the time stamps in the video itself, as a check on the playback times written in
// the tables.
struct VobuSpan {
    double seconds = 0; // last end less first start
    double longest = 0;
};

// The VOBUs of a PGC's cells, read from their NAV packs.
VobuSpan readVobus(dvd_file_t* file, const pgc_t* pgc)
{
    VobuSpan span;
    if (!file || !pgc || !pgc->cell_playback)
        return span;
    bool first = true;
    uint32_t start = 0, end = 0;
    // Reading 64 sectors at a time needs a buffer of 64 * 2048 bytes, 128 KiB.
    std::vector<unsigned char> blocks(64 * DVD_VIDEO_LB_LEN);
    for (int c = 0; c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& cell = pgc->cell_playback[c];
        for (uint32_t lb = cell.first_sector; lb <= cell.last_sector;) {
            // The last read of a cell is shortened: sectors 0 to 99 are read as 64 and then 36.
            // last_sector belongs to the cell, hence the + 1.
            const size_t count = std::min<uint32_t>(64, cell.last_sector - lb + 1);
            const ssize_t got = DVDReadBlocks(file, static_cast<int>(lb), count, blocks.data());
            // Ends this cell only; the remaining cells are still tried.
            if (got <= 0)
                break;
            for (ssize_t b = 0; b < got; ++b) {
                const unsigned char* block = blocks.data() + b * DVD_VIDEO_LB_LEN;
                if (!isNavPack(block))
                    continue;
                pci_t pci;
                // 0x2D is 45, the byte after the substream number that isNavPack tested at 44.
                navRead_PCI(&pci, const_cast<unsigned char*>(block) + 0x2D);
                const uint32_t s = pci.pci_gi.vobu_s_ptm, e = pci.pci_gi.vobu_e_ptm;
                // Time stamps tick at 90 kHz, so 45000 ticks are half a second. Converting to
                // double before subtracting keeps an end below its start negative; as unsigned
                // numbers the difference would wrap to a huge length.
                span.longest = std::max(span.longest, (double(e) - double(s)) / 90000.0);
                if (first)
                    start = s;
                first = false;
                end = std::max(end, e);
            }
            // Moves on by what was really read, so a short read continues at the right sector.
            lb += static_cast<uint32_t>(got);
        }
    }
    // Without a NAV pack there is no start to subtract, and the length is 0.
    span.seconds = first ? 0 : (double(end) - double(start)) / 90000.0;
    return span;
}

} // namespace

// Collects the facts tests compare. ok becomes true only at the very end; an early return leaves a
// text in error and first closes whatever was opened, the disc last.
DvdInfo readDvd(const std::string& path)
{
    DvdInfo info;
    dvd_reader_t* dvd = DVDOpen(path.c_str());
    if (!dvd) {
        info.error = "DVDOpen failed";
        return info;
    }
    // Number 0 is the video manager, which knows the titles of the whole disc; the title sets
    // follow from 1, and the authored discs have just one.
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg || !vmg->tt_srpt || !vmg->vmgi_mat) {
        info.error = "no video manager";
        if (vmg)
            ifoClose(vmg);
        DVDClose(dvd);
        return info;
    }
    info.titles = vmg->tt_srpt->nr_of_srpts;
    info.titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    ifoClose(vmg);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    if (!vts || !vts->vtsi_mat) {
        info.error = "no title set 1";
        if (vts)
            ifoClose(vts);
        DVDClose(dvd);
        return info;
    }
    info.videoFormat = vts->vtsi_mat->vts_video_attr.video_format;
    info.aspect = vts->vtsi_mat->vts_video_attr.display_aspect_ratio;
    // The language is read only when an audio stream is declared; otherwise the field stays at its
    // default.
    if (vts->vtsi_mat->nr_of_vts_audio_streams > 0)
        info.audioLanguage = language(vts->vtsi_mat->vts_audio_attr[0].lang_code);
    if (vts->vtsi_mat->nr_of_vtsm_audio_streams > 0)
        info.menuAudioLanguage = language(vts->vtsi_mat->vtsm_audio_attr.lang_code);
    dvd_file_t* menuVobs = DVDOpenFile(dvd, 1, DVD_READ_MENU_VOBS);
    dvd_file_t* titleVobs = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
    if (vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0) {
        info.menuLanguage = language(vts->pgci_ut->lu[0].lang_code);
        // dvdauthor adds an empty PGC of its own for the chapter-menu entry.
        const pgcit_t* menus = vts->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < menus->nr_of_pgci_srp; ++i) {
            const pgc_t* menu = menus->pgci_srp[i].pgc;
            // Left in, an empty PGC would raise the menu count and add a length of 0.
            if (!menu || menu->nr_of_cells == 0)
                continue;
            ++info.menuPgcs;
            info.menuSeconds.push_back(seconds(menu->playback_time));
            const VobuSpan span = readVobus(menuVobs, menu);
            info.menuVideoSeconds.push_back(span.seconds);
            info.longestMenuVobu = std::max(info.longestMenuVobu, span.longest);
        }
    }
    if (vts->vts_pgcit) {
        for (int i = 0; i < vts->vts_pgcit->nr_of_pgci_srp; ++i) {
            const pgc_t* title = vts->vts_pgcit->pgci_srp[i].pgc;
            info.titleSeconds.push_back(seconds(title->playback_time));
            const VobuSpan span = readVobus(titleVobs, title);
            info.titleVideoSeconds.push_back(span.seconds);
            info.longestTitleVobu = std::max(info.longestTitleVobu, span.longest);
        }
    }
    // Must come after both loops, because the PGCs they read belong to this handle. The VOB files
    // were opened separately and stay usable.
    ifoClose(vts);
    if (titleVobs)
        DVDCloseFile(titleVobs);
    if (menuVobs) {
        unsigned char block[DVD_VIDEO_LB_LEN];
        for (int lb = 0; lb < 64; ++lb) {
            if (DVDReadBlocks(menuVobs, lb, 1, block) != 1)
                break;
            // The first NAV pack within the opening 64 sectors supplies the button data; the loop
            // ends after it.
            if (isNavPack(block)) {
                pci_t pci;
                navRead_PCI(&pci, block + 0x2D);
                const hl_gi_t& gi = pci.hli.hl_gi;
                for (int b = 0; b < (gi.btn_ns & 0x3F); ++b) {
                    const btni_t& button = pci.hli.btnit[b];
                    info.buttons.push_back({int(button.x_start), int(button.y_start), int(button.x_end),
                                            int(button.y_end)});
                }
                // With n groups of btn_ns buttons, group g starts at entry g * 36 / n.
                const int groups = gi.btngr_ns;
                // The group types are three separate fields, gathered so that the loop can pick
                // one by number.
                const int types[3] = {int(gi.btngr1_dsp_ty), int(gi.btngr2_dsp_ty), int(gi.btngr3_dsp_ty)};
                for (int g = 0; g < groups && g < 3; ++g) {
                    DvdInfo::ButtonGroup group{types[g], {}};
                    // The 36 entries are shared out among the groups: with two groups, each has
                    // 18, and the second starts at entry 18. The limit keeps one group from
                    // reading into the next.
                    for (int b = 0; b < (gi.btn_ns & 0x3F) && b < 36 / groups; ++b) {
                        const btni_t& button = pci.hli.btnit[g * 36 / groups + b];
                        group.buttons.push_back({int(button.x_start), int(button.y_start), int(button.x_end),
                                                 int(button.y_end)});
                    }
                    info.buttonGroups.push_back(group);
                }
                break;
            }
        }
        DVDCloseFile(menuVobs);
    }
    DVDClose(dvd);
    info.ok = true;
    return info;
}

// Lists everything below folder by relative path with its size, or -1 for what isn't a regular
// file. Sorting makes two lists comparable, as directory order isn't fixed. A folder that can't be
// opened gives an empty list.
std::vector<std::pair<std::string, long long>> listFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, long long>> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = std::filesystem::relative(it->path(), folder).string();
        files.emplace_back(relative, it->is_regular_file() ? static_cast<long long>(it->file_size()) : -1);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Returns what the program wrote to its output, gathered piece by piece, or the text "<failed>",
// so that a comparison in a test fails visibly.
std::string runProgram(const char* program, const std::vector<std::string>& arguments)
{
    COVProcessRunner runner(program, nullptr);
    runner.setArguments(arguments);
    std::string output;
    runner.setOutputHandler([&](const char* data, size_t size) {
        output.append(data, size);
        return true;
    });
    return runner.run().ok() ? output : std::string("<failed>");
}

// Unpacks a disc image with xorriso and returns relative path to content, with "<dir>" for
// anything but a regular file. With lowerCase, names are folded, so two names differing only in
// case would share one entry.
std::map<std::string, std::string> extractImage(const std::string& image, bool lowerCase)
{
    const std::string out = zido::test::makeTempFolder("extract") + "/x";
    runProgram("xorriso", {"-indev", image, "-osirrox", "on", "-extract", "/", out});
    std::map<std::string, std::string> files;
    // The program's result isn't examined; a missing target folder shows that nothing was
    // extracted, and the map stays empty.
    if (!std::filesystem::exists(out))
        return files;
    for (const auto& entry : zido::test::listFolder(out, true)) {
        std::string name = std::filesystem::relative(entry.path(), out).string();
        if (lowerCase)
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The key may have been folded above, so the content is read through the entry's own path.
        files[name] = entry.is_regular_file() ? zido::test::readFile(entry.path().string()) : "<dir>";
    }
    return files;
}

} // namespace dvdfix
