#include "COVOutputFile.h"
#include "OVCoreLib/COVFileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "OVConverterSettings.h"

#include "OVAVUtil.h"

using namespace ovav;

namespace {

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

COVOutputFile::~COVOutputFile() { discard(); }

bool COVOutputFile::create(const std::string& path, const std::string& muxer, std::string* error)
{
    m_path = path;
    if (path.empty())
        return fail(error, "no output path");
    if (path.find('\0') != std::string::npos)
        return fail(error, "unusable output path");
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return fail(error, "the output path names a folder: " + path);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return fail(error, "the output path is a folder: " + path);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(error, "the output folder does not exist: " + folder);

    // Hidden, beside the output, so that the final rename is atomic; named
    // as ours, so the next export to this path removes one left by a kill.
    COVFileManager::RemoveStaleTempFiles(path.c_str());
    // Held while it is written: FFmpeg writes through a descriptor of its own.
    m_tempHold = COVFileManager::CreateTempFile(path.c_str(), &m_tempPath);
    if (!m_tempHold.held())
        return fail(error, "cannot create a file in " + folder + ": " + std::strerror(errno));

    const AVOutputFormat* format = av_guess_format(muxer.c_str(), nullptr, nullptr);
    if (!format)
        return fail(error, "container " + muxer + " is not available in this FFmpeg");
    if (avformat_alloc_output_context2(&m_format, format, nullptr, nullptr) < 0 || !m_format)
        return fail(error, "cannot set up container " + muxer);
    return true;
}

bool COVOutputFile::needsGlobalHeader() const
{
    return m_format && (m_format->oformat->flags & AVFMT_GLOBALHEADER);
}

bool COVOutputFile::stampsSound() const
{
    return !m_format || std::strcmp(m_format->oformat->name, "avi") != 0;
}

int COVOutputFile::addStream(const AVCodecContext* encoder, std::string* error)
{
    AVStream* stream = m_format ? avformat_new_stream(m_format, nullptr) : nullptr;
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) {
        fail(error, "cannot add a stream to the container");
        return -1;
    }
    stream->time_base = encoder->time_base;
    // The encoder's buffer figures (VBV size, rates) go into the stream: the
    // MPEG muxers write them into the system headers.
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& data = encoder->coded_side_data[i];
        uint8_t* copy = av_stream_new_side_data(stream, data.type, data.size);
        if (!copy) {
            fail(error, "out of memory");
            return -1;
        }
        std::memcpy(copy, data.data, data.size);
    }
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
        stream->avg_frame_rate = encoder->framerate;
        stream->r_frame_rate = encoder->framerate;
    }
    return stream->index;
}

bool COVOutputFile::start(bool dvd, std::string* error)
{
    AVDictionary* io = nullptr;
    // The path never selects another protocol (no network, no devices).
    av_dict_set(&io, "protocol_whitelist", "file", 0);
    int rc = avio_open2(&m_format->pb, ("file:" + m_tempPath).c_str(), AVIO_FLAG_WRITE, nullptr, &io);
    av_dict_free(&io);
    if (rc < 0)
        return fail(error, "cannot write " + m_tempPath + ": " + avError(rc));
    // The sound encoder's first packet is stamped before 0; where the sound
    // carries no stamps, a shift of every stream to make up for it would only
    // move the pictures, by a frame rounded, off the sound.
    if (!stampsSound())
        m_format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    AVDictionary* options = nullptr;
    if (dvd) {
        av_dict_set_int(&options, "packetsize", OV_DVD_PACKET_SIZE, 0);
        av_dict_set_int(&options, "muxrate", OV_DVD_MUX_RATE, 0);
    }
    rc = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail(error, "cannot write the file header: " + avError(rc));
    m_started = true;
    return true;
}

bool COVOutputFile::write(AVPacket* packet, int stream, AVRational encoderBase, std::string* error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started)
        return fail(error, "the file is not open");
    packet->stream_index = stream;
    av_packet_rescale_ts(packet, encoderBase, m_format->streams[stream]->time_base);
    const int rc = av_interleaved_write_frame(m_format, packet);
    if (rc < 0)
        return fail(error, "writing the file failed: " + avError(rc));
    return true;
}

bool COVOutputFile::complete(std::string* error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started)
        return fail(error, "the file is not open");
    int rc = av_write_trailer(m_format);
    if (rc < 0)
        return fail(error, "cannot complete the file: " + avError(rc));
    rc = avio_closep(&m_format->pb);
    if (rc < 0)
        return fail(error, "cannot complete the file: " + avError(rc));
    m_started = false;
    // mkstemp made it private; the finished file gets ordinary permissions.
    ::chmod(m_tempPath.c_str(), 0644);
    if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return fail(error, "cannot move the finished file to " + m_path + ": " + std::strerror(errno));
    m_tempPath.clear();
    m_tempHold.release();
    struct stat info;
    m_completedSize = ::stat(m_path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    return true;
}

void COVOutputFile::closeContext()
{
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
    m_started = false;
}

void COVOutputFile::discard()
{
    std::lock_guard<std::mutex> guard(m_lock);
    closeContext();
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_tempHold.release();
}
