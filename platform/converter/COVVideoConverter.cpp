/*
 * Passes each call straight to the conversion engine created in the constructor and returns the
 * engine's answer unchanged. There is no locking or checking at this level, so rules on the order
 * of calls and on threads are the engine's.
 */
#include "OVVideoConverter/COVVideoConverter.h"

#include "COVConverterEngine.h"

COVVideoConverter::COVVideoConverter(OVConverterCallback callback, int objectId, void* user)
    : m_objectId(objectId), m_engine(std::make_unique<COVConverterEngine>(callback, objectId, user))
{
}

COVVideoConverter::~COVVideoConverter() = default;

bool COVVideoConverter::setMuxerContext(const COVMuxerContext* context) { return m_engine->setMuxerContext(context); }

// The engine holds a single source pointer, so this sets that source and does not build a list.
bool COVVideoConverter::addMergeDecoder(IOVDecoderInterface* source) { return m_engine->setSource(source); }

bool COVVideoConverter::setOutFile(const char* path) { return m_engine->setOutFile(path); }

bool COVVideoConverter::startConverter() { return m_engine->start(); }

bool COVVideoConverter::pauseConverter() { return m_engine->pause(); }

bool COVVideoConverter::stopConverter() { return m_engine->stop(); }

int COVVideoConverter::getConverterState() const { return m_engine->state(); }

int64_t COVVideoConverter::estimateOutFileSize() const { return m_engine->estimate(); }

const char* COVVideoConverter::getLastError() const { return m_engine->lastError(); }
