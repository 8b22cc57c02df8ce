/*
 * Sets up a temporary environment in which the explorer model starts with known content, and makes
 * the media files it reads. The constructor builds a folder tree of links and points environment
 * variables at it, so a world must exist before the model looks up its folders; the destructor
 * puts the variables back. In between, the write functions fill the sample list and the photo
 * library, and the free functions produce small real media files and return their paths. Problems
 * are reported through gtest checks, so they count against the running test.
 */
#include "ExplorerTestSupport.h"

#include "OVCodecs/COVAudioFrame.h"
#include "OVCodecs/COVMuxer.h"
#include "OVCodecs/COVMuxerContext.h"
#include "OVCodecs/OVCodecTypes.h"
#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVPreferences.h"
#include "TestSupport.h"
#include "FolderListing.h"
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace explorertest {

namespace fs = std::filesystem;

namespace {

// The old value is copied before setenv runs, because the pointer from getenv may no longer be
// valid after it. The list grows in the order of the calls, which the destructor relies on.
void setEnv(std::vector<std::pair<std::string, std::string>>& saved, const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? old : "");
    ::setenv(name, value.c_str(), 1);
}

// Works on one character at a time, so an ampersand it has just written is not escaped again:
// "a&<" becomes "a&amp;&lt;". Quotes are left alone, which is enough for text between tags but not
// for attributes.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

ExplorerWorld::ExplorerWorld()
{
    // The real tree: the override when set, else the one beside the executable.
    std::string realResources = OVGetBundleResourceFolder("Zidorazi");
    // Drops the last folder, turning ".../Zidorazi" into the folder that holds all the bundles.
    // The lookup above must come before the override is set below, or it would find the new tree
    // instead of the real one. An empty path stays empty and skips the linking.
    realResources = realResources.substr(0, realResources.rfind('/'));
    const std::string root = zido::test::makeTempFolder("world");
    m_scratch = root + "/scratch";
    fs::create_directories(m_scratch);
    // Bundle folders: links to the real ones, and our own Zidorazi folder
    // holding links to every real file but the sample list.
    const std::string resources = root + "/resources";
    fs::create_directories(resources);
    if (!realResources.empty()) {
        for (const auto& entry : zido::test::listFolder(realResources)) {
            const std::string name = entry.path().filename().string();
            if (name != "Zidorazi")
                fs::create_directory_symlink(entry.path(), resources + "/" + name);
        }
    }
    m_bundle = resources + "/Zidorazi";
    fs::create_directories(m_bundle);
    if (!realResources.empty() && fs::exists(realResources + "/Zidorazi")) {
        for (const auto& entry : zido::test::listFolder(realResources + "/Zidorazi")) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            // The sample list and the MP3 files are not linked, so the samples a test sees are the
            // ones it wrote itself, and writing the list cannot go through a link into the real
            // folder.
            if (name != "FixityResource.xml" && ext != ".mp3")
                fs::create_symlink(entry.path(), m_bundle + "/" + name);
        }
    }
    // From here on, lookups through these variables lead into the temporary tree.
    setEnv(m_oldEnv, "ZIDORAZI_RESOURCES", resources);
    setEnv(m_oldEnv, "XDG_DATA_HOME", root + "/data");
    setEnv(m_oldEnv, "XDG_CONFIG_HOME", root + "/config");
    QDir(QString::fromStdString(musicFolder())).removeRecursively();
}

ExplorerWorld::~ExplorerWorld()
{
    QDir(QString::fromStdString(musicFolder())).removeRecursively();
    // Restores in reverse, so that if a variable had been saved twice, the value from before the
    // first change would be the one that stays.
    for (auto it = m_oldEnv.rbegin(); it != m_oldEnv.rend(); ++it)
        ::setenv(it->first.c_str(), it->second.c_str(), 1);
}

// The entries are written in the order given, which is what the numbering depends on. Being listed
// and being there are separate: only names in "present" get a file, a short tone for .mp3 and a
// plain picture for the rest.
void ExplorerWorld::writeSampleList(const std::vector<std::pair<std::string, std::string>>& entries,
                                    const std::vector<std::string>& present)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, file] : entries)
        xml += "<key>" + xmlEscape(key) + "</key><string>" + xmlEscape(file) + "</string>\n";
    xml += "</dict>\n</plist>\n";
    // A failed assertion leaves only this function, and the calling test carries on. Such
    // assertions need a void return type, so keep it if this function is changed.
    ASSERT_TRUE(zido::test::writeFile(m_bundle + "/FixityResource.xml", xml));
    for (const std::string& name : present) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mp3")
            writeMp3(m_bundle, name, 0.3);
        else
            writePicture(m_bundle, name, 32, 24, 0x3366cc);
    }
}

void ExplorerWorld::writePhotoLibrary(const std::vector<std::pair<const char*, std::vector<std::string>>>& albums)
{
    std::string list, master;
    // The key counts on across all albums, so a photo listed twice gets two keys: with albums {p1}
    // and {p1, p2} they are 100, then 101 and 102. Each key links an album's KeyList to one path
    // in the master list.
    int key = 100;
    for (const auto& [name, photos] : albums) {
        list += "<dict><key>Album Type</key><string>Regular</string>";
        list += "<key>AlbumName</key><string>" + xmlEscape(name ? name : "") + "</string><key>KeyList</key><array>";
        for (const std::string& photo : photos) {
            list += "<string>" + std::to_string(key) + "</string>";
            master += "<key>" + std::to_string(key) + "</key><dict><key>ImagePath</key><string>" + xmlEscape(photo) +
                      "</string></dict>";
            ++key;
        }
        list += "</array></dict>\n";
    }
    const std::string folder = m_scratch + "/Photo Library";
    fs::create_directories(folder);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>List of Albums</key><array>" +
                            list + "</array><key>Master Image List</key><dict>" + master + "</dict></dict></plist>\n";
    ASSERT_TRUE(zido::test::writeFile(folder + "/AlbumData.xml", xml));
    // The preference tells where the library is, so this must run before the model under test is
    // built.
    ASSERT_TRUE(OVSetAppPreference("com.apple.iPhoto", "LibraryPath", folder.c_str()));
}

std::string ExplorerWorld::musicFolder() const
{
    char music[1024] = {0};
    COVFileManager::GetUserMusicPath(music, sizeof music);
    return music;
}

std::string ExplorerWorld::makeMusicFolder() const
{
    fs::create_directories(musicFolder());
    return musicFolder();
}

// Only works out the path and does not create the folder; writePicture and writeMp3 create the
// folder they are given.
std::string ExplorerWorld::resourceDir() const
{
    char support[1024] = {0};
    COVFileManager::GetApplicationSupportPath(support, sizeof support);
    return std::string(support) + "/Vozuvad Zidorazi/Resource";
}

// Encodes a 440 Hz stereo tone. Each default setter takes an index into the values added before
// it, not the value itself, so 0 picks the single rate, channel count or bitrate just added.
std::string writeMp3(const std::string& folder, const std::string& name, double seconds)
{
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    COVMuxerContext muxer(OV_MUXER_ID_MP3, 500, 504);
    auto* audio = new COVEncodecContext(OV_CODEC_ID_MP3);
    OVElement e{};
    e.value = 44100;
    audio->addSupportSamplerate(e);
    audio->setDefaultSamplerate(0);
    e.value = 2;
    audio->addSupportChannel(e);
    audio->setDefaultChannel(0);
    e.value = 128000;
    audio->addSupportBitrate(e);
    audio->setDefaultBitrate(0);
    muxer.addAudioEncodeContext(audio);
    muxer.setDefaultAudioEncodec(0);
    COVMuxer out(path.c_str(), &muxer);
    EXPECT_TRUE(out.IsOpen()) << out.GetLastError();
    const int total = int(seconds * 44100);
    // Feeds the encoder 1152 samples per channel at a time, the size of one MP3 frame. For 0.3
    // seconds that is 13230 samples: eleven full blocks and a last one of 558.
    for (int done = 0; done < total;) {
        const int n = std::min(1152, total - done);
        COVAudioFrame frame(44100, OV_SAMPLE_FMT_S16, 2);
        // Four bytes per sample pair, two channels of 16 bits each, so a full block is 4608 bytes.
        frame.SetDecodeDataSize(n * 4);
        auto* p = reinterpret_cast<int16_t*>(frame.GetDataPointer());
        // The phase is taken from done + i and not from i alone, so the tone runs on without a
        // jump between blocks.
        for (int i = 0; i < n; ++i)
            p[2 * i] = p[2 * i + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * (done + i) / 44100.0));
        EXPECT_TRUE(out.writeAudioFrame(&frame));
        done += n;
    }
    EXPECT_TRUE(out.Close());
    return path;
}

std::string writePicture(const std::string& folder, const std::string& name, int w, int h, unsigned rgb)
{
    fs::create_directories(folder);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb | 0xff000000u));
    const std::string path = folder + "/" + name;
    const QString ext = QFileInfo(QString::fromStdString(name)).suffix().toLower();
    // Both JPEG suffixes name the format outright; for the others the null format lets Qt choose
    // by the suffix. JPEG is lossy, so a test that compares exact colours should ask for a PNG.
    EXPECT_TRUE(image.save(QString::fromStdString(path), ext == "jpg" || ext == "jpeg" ? "JPG" : nullptr)) << path;
    return path;
}

std::string writeSgi(const std::string& folder, const std::string& name, int w, int h)
{
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_SGI);
    EXPECT_NE(codec, nullptr);
    // Without an SGI encoder the path is returned although no file was written; the check above
    // has already marked the test as failed.
    if (!codec)
        return path;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_RGB24;
    ctx->time_base = {1, 25};
    EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->width = w;
    frame->height = h;
    frame->format = AV_PIX_FMT_RGB24;
    // Width, height and format must be set before this call, since the buffer is sized from them.
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are reached through linesize because they may be padded beyond w * 3 bytes.
            uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
            p[0] = 200;
            // Wraps at 256, so in a wider picture column 300 gets 44.
            p[1] = uint8_t(x);
            p[2] = uint8_t(y);
        }
    AVPacket* pkt = av_packet_alloc();
    EXPECT_EQ(avcodec_send_frame(ctx, frame), 0);
    EXPECT_EQ(avcodec_receive_packet(ctx, pkt), 0);
    // A single frame gives a single packet, and its bytes are the complete SGI file.
    zido::test::writeFile(path, std::string(reinterpret_cast<const char*>(pkt->data), size_t(pkt->size)));
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return path;
}

// Handles pending events between the checks, so callbacks queued for this thread can arrive while
// it waits; a plain sleep would hold them back.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    return zido::test::waitWhileWorking(pred, std::chrono::milliseconds(timeoutMs),
                                        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

} // namespace explorertest
