/*
 * Keeps a single lazily made factory behind a mutex and, inside it, a fixed row of contexts
 * searched by edition id. Destroying the factory deletes the contexts with it.
 */
#include "COVSubFactory.h"

#include "COVSubProductContext.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
COVSubFactory* g_factory = nullptr;

} // namespace

COVSubFactory* COVSubFactory::getSubFactory()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    if (!g_factory)
        g_factory = new COVSubFactory();
    return g_factory;
}

COVSubFactory* COVSubFactory::existingSubFactory()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    return g_factory;
}

void COVSubFactory::destroySubFactory()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    delete g_factory;
    g_factory = nullptr;
}

COVSubFactory::~COVSubFactory()
{
    for (COVSubProductContext*& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
}

COVSubProductContext* COVSubFactory::getSubContext(OVSubProductID id)
{
    // Slots fill from the front and are not emptied before destruction, so the first empty one
    // proves that id is not yet present: with two editions stored, asking for a third fills slot
    // 2.
    for (COVSubProductContext*& slot : m_slots) {
        if (!slot) {
            slot = CreateSubContext(id);
            return slot;
        }
        if (slot->getSubProductID() == id)
            return slot;
    }
    LogMessage(OV_LOG_WARNING, "Too many sub product exist.");
    return nullptr;
}

COVSubProductContext* COVSubFactory::CreateSubContext(OVSubProductID id)
{
    return new COVSubProductContext(id);
}
