#include "DvdFixture.h"

#include "ConverterFixtures.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVDVDAuthor/OVDVDAuthor.h"
#include "OVSpumux/OVSpumux.h"
#include "TestSupport.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace dvdfix {

std::string makeDvdFile(int norm, int aspect, double seconds, const std::string& folder, const std::string& name,
                        bool withSound)
{
    const std::string path = folder + "/" + name;
    OVFakeSourceConfig config = convfix::timedConfig(seconds);
    if (!withSound)
        config.audioLength = 0;
    OVFakeSource source(config);
    auto context = convfix::dvdContext(norm, aspect);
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
    if (user)
        static_cast<std::vector<AuthorEvent>*>(user)->push_back({message, percent});
}
} // namespace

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
    SpumuxParam param;
    const std::string muxed = folder + "/menu0_Infor.mpg";
    OVSetSpumuxParam(&param, menu.c_str(), muxed.c_str(), nullptr);
    const int muxedResult = spumux->DoSpumux(&param);
    spumux->EndSpumux();
    if (muxedResult != 0)
        return {};

    COVDVDAuthor* author = COVDVDAuthor::GetInstance();
    author->clearAuthorMenu();
    author->clearAuthorTitle();
    COVDVDAuthorMenu page(muxed.c_str());
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_MENU_PLAY, 0));
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 1));
    page.addButton(COVDVDAuthorButton(OV_AUTHOR_BUTTON_PLAY_TITLE, 0));
    author->addAuthorMenu(&page);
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

const std::string& authoredDvd()
{
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] { path = authorSmallDvd(1, 1, zido::test::makeTempFolder("smalldvd"), nullptr); });
    return path;
}

namespace {

double seconds(const dvd_time_t& t)
{
    auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
    const int rateCode = (t.frame_u & 0xC0) >> 6;
    const double fps = rateCode == 1 ? 25.0 : rateCode == 3 ? 29.97 : 0.0;
    const int frames = bcd(t.frame_u & 0x3F);
    return bcd(t.hour) * 3600 + bcd(t.minute) * 60 + bcd(t.second) + (fps > 0 ? frames / fps : 0.0);
}

} // namespace

DvdInfo readDvd(const std::string& path)
{
    DvdInfo info;
    dvd_reader_t* dvd = DVDOpen(path.c_str());
    if (!dvd) {
        info.error = "DVDOpen failed";
        return info;
    }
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
    if (vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0) {
        // dvdauthor adds an empty PGC of its own for the chapter-menu entry.
        const pgcit_t* menus = vts->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < menus->nr_of_pgci_srp; ++i) {
            const pgc_t* menu = menus->pgci_srp[i].pgc;
            if (!menu || menu->nr_of_cells == 0)
                continue;
            ++info.menuPgcs;
            info.menuSeconds.push_back(seconds(menu->playback_time));
        }
    }
    if (vts->vts_pgcit) {
        for (int i = 0; i < vts->vts_pgcit->nr_of_pgci_srp; ++i)
            info.titleSeconds.push_back(seconds(vts->vts_pgcit->pgci_srp[i].pgc->playback_time));
    }
    ifoClose(vts);
    dvd_file_t* menuVobs = DVDOpenFile(dvd, 1, DVD_READ_MENU_VOBS);
    if (menuVobs) {
        unsigned char block[DVD_VIDEO_LB_LEN];
        // The first NAV pack: pack header, system header, then the PCI packet.
        for (int lb = 0; lb < 64; ++lb) {
            if (DVDReadBlocks(menuVobs, lb, 1, block) != 1)
                break;
            if (block[14] == 0 && block[15] == 0 && block[16] == 1 && block[17] == 0xBB && block[41] == 0xBF &&
                block[44] == 0x00) {
                pci_t pci;
                navRead_PCI(&pci, block + 0x2D);
                for (int b = 0; b < (pci.hli.hl_gi.btn_ns & 0x3F); ++b) {
                    const btni_t& button = pci.hli.btnit[b];
                    info.buttons.push_back({int(button.x_start), int(button.y_start), int(button.x_end),
                                            int(button.y_end)});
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

std::map<std::string, std::string> extractImage(const std::string& image, bool lowerCase)
{
    const std::string out = zido::test::makeTempFolder("extract") + "/x";
    runProgram("xorriso", {"-indev", image, "-osirrox", "on", "-extract", "/", out});
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(out))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        std::string name = std::filesystem::relative(entry.path(), out).string();
        if (lowerCase)
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        files[name] = entry.is_regular_file() ? zido::test::readFile(entry.path().string()) : "<dir>";
    }
    return files;
}

} // namespace dvdfix
