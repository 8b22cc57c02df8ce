#pragma once
// The calls the production task makes of a video converter. COVVideoConverter's
// members are not virtual, so the task reaches it through this thin interface;
// tests put fake converters behind it.
#include "OVVideoConverter/COVVideoConverter.h"

#include <cstdint>
#include <functional>
#include <string>

class IOVTaskConverter {
public:
    virtual ~IOVTaskConverter() = default;
    virtual bool setMuxerContext(const COVMuxerContext* context) = 0;
    virtual bool addMergeDecoder(IOVDecoderInterface* source) = 0;
    virtual bool setOutFile(const char* path) = 0;
    virtual bool startConverter() = 0;
    virtual bool pauseConverter() = 0;
    virtual bool stopConverter() = 0;
    // Above 3: the conversion has ended (complete, stopped or failed).
    virtual int getConverterState() const = 0;
    virtual int64_t estimateOutFileSize() const = 0;
    // Why a failed conversion failed, for the user; empty when not known.
    virtual std::string getLastError() const { return std::string(); }
};

// Makes one converter that reports through callback with objectId and user.
using OVTaskConverterFactory =
    std::function<IOVTaskConverter*(OVConverterCallback callback, int objectId, void* user)>;

// The factory the task uses unless told otherwise: COVVideoConverter.
OVTaskConverterFactory OVDefaultConverterFactory();
