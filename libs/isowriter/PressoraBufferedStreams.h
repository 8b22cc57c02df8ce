#pragma once

#include <cstdint>
#include <sys/types.h>

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <vector>

// libisofs reads every file of an image 2 KiB at a time, one system call per
// block. While one image is written, the files' streams read through a large
// buffer instead; the streams are put back as they were when it ends, so the
// tree (and anything that asks a stream for its source path) is unchanged.
class PressoraBufferedStreams {
public:
    explicit PressoraBufferedStreams(IsoImage* image);
    ~PressoraBufferedStreams();
    PressoraBufferedStreams(const PressoraBufferedStreams&) = delete;
    PressoraBufferedStreams& operator=(const PressoraBufferedStreams&) = delete;

    int count() const { return static_cast<int>(m_wrapped.size()); }

private:
    void wrapTree(IsoDir* dir);
    std::vector<IsoStream*> m_wrapped;
};
