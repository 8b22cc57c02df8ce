#pragma once
// Turns one media source into one file described by a muxer context, on
// threads of its own, and reports through a procedure.
//
// Set-up (any thread, before startConverter): setMuxerContext lends the
// output description, which must outlive the conversion; addMergeDecoder
// lends the source, which the converter pulls (StartDecoder once, then video
// and audio frames, never two calls at the same time); setOutFile copies the
// path at once. Control calls come from one thread at a time.
//
// Output: pictures are converted with libswscale from each frame's own size
// to the encoder's size and pixel format, and placed on the output frame
// rate by their time stamps (a 25 frames/s source becomes 29.97 by repeating
// pictures); audio of any rate, format and channel count is resampled to the
// encoder's. Each stream stops at the source's length for it. DVD output
// (OV_MUXER_ID_DVD, see COVDVDMuxerContext) follows the DVD-Video limits and
// always carries audio (silence when the source has none).
//
// The file is written under a hidden temporary name in the output folder and
// renamed to the output path only once complete. A stopped or failed
// conversion removes its temporary file, so nothing half-written ever sits
// under the output name, and a file that was there stays whole.
//
// Threads: pulling, picture conversion, video encoding, audio and reporting
// each have one; the encoders and the picture conversion use every core
// besides. At most a few pictures wait between these steps and video and
// audio keep within a second of each other, so memory does not grow with
// the length.
//
// Reports: the procedure runs on a reporting thread of the converter, one
// call at a time, in order: 1000 started (once the output is open), 1006
// progress (only when the percentage changes; percent = furthest time stamp
// pulled x 100 / source length), then either 1007 complete or 1008 failed
// (also without 1000 when the output cannot be opened). A slow procedure never
// holds the conversion up (progress reports waiting behind it collapse into
// the latest). By the time 1007 is sent the state is
// OV_CONVERTER_STATE_FINISHED and the file is complete, closed and in place;
// by the time 1008 is sent the state is OV_CONVERTER_STATE_FAILED and no
// file was left behind. No report follows a stopConverter that ended the
// conversion, and none runs after the destructor has returned.
#include "OVVideoConverterExport.h"

#include "OVCodecs/COVMuxerContext.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <cstdint>
#include <memory>

// message, percent (0 to 100), value (progress: furthest time stamp in ticks;
// complete: output bytes; otherwise 0), the object id given at construction,
// and the user pointer given at construction.
typedef void (*OVConverterCallback)(int message, int percent, int64_t value, int objectId, void* user);

enum OVConverterMessage {
    OV_CONVERTER_MSG_STARTED = 1000,
    OV_CONVERTER_MSG_PROGRESS = 1006,
    OV_CONVERTER_MSG_COMPLETE = 1007,
    OV_CONVERTER_MSG_FAILED = 1008,
};

// A state above 3 means the conversion has ended, one way or another.
enum OVConverterState {
    OV_CONVERTER_STATE_IDLE = 0,      // not started yet
    OV_CONVERTER_STATE_RUNNING = 1,
    OV_CONVERTER_STATE_PAUSED = 2,
    OV_CONVERTER_STATE_FINISHING = 3, // every frame taken; completing the file
    OV_CONVERTER_STATE_FINISHED = 4,  // file complete at the output path
    OV_CONVERTER_STATE_STOPPED = 5,   // stopped by stopConverter, no file
    OV_CONVERTER_STATE_FAILED = 6,    // see getLastError, no file
};

class COVConverterEngine;

class OVVIDEOCONVERTER_EXPORT COVVideoConverter : public COVObject {
public:
    // callback may be null (no reports).
    COVVideoConverter(OVConverterCallback callback, int objectId, void* user);
    COVVideoConverter(const COVVideoConverter&) = delete;
    COVVideoConverter& operator=(const COVVideoConverter&) = delete;
    // Stops the conversion and waits for every thread of the converter,
    // including a report procedure that is running. Deleting a converter from
    // its own report procedure is allowed: that call then returns at once and
    // the reporting thread ends after the procedure.
    ~COVVideoConverter() override;

    // Before startConverter only; false (nothing changes) afterwards or for null.
    bool setMuxerContext(const COVMuxerContext* context);
    // One source per converter; false for null or a second source.
    bool addMergeDecoder(IOVDecoderInterface* source);
    bool setOutFile(const char* path);

    // Starts the conversion (returns at once), or resumes it after
    // pauseConverter. A set-up that cannot work (no source, context or path)
    // sends 1008 and answers false; so does a second start after the end.
    bool startConverter();
    // Holds the conversion before its next pull; false unless running.
    bool pauseConverter();
    // Ends the conversion and removes its temporary file; returns once the
    // converter's working threads have ended (a conversion that was already
    // completing its file is let finish). True when nothing is running after it.
    bool stopConverter();
    int getConverterState() const;
    // Expected output bytes from the bit rates (or quality) and the source's
    // length; 0 when that cannot be told.
    int64_t estimateOutFileSize() const;

    int getObjectID() const { return m_objectId; }
    // Why the conversion failed; "" otherwise. Stable once the state is failed.
    const char* getLastError() const;

private:
    int m_objectId;
    std::unique_ptr<COVConverterEngine> m_engine;
};
