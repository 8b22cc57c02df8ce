#pragma once
// The process's sub-product contexts: up to 256, one per edition id, made
// on first request and owned here until destroySubFactory.
#include "ProfilorExport.h"

#include "OVCoreLib/COVObject.h"

class COVSubProductContext;

class PROFILOR_EXPORT COVSubFactory : public COVObject {
public:
    static constexpr int kSlots = 256;

    static COVSubFactory* getSubFactory();
    // Null when no factory was made.
    static COVSubFactory* existingSubFactory();
    static void destroySubFactory();

    // The context of id, made in the first free slot when new; null (with a
    // log line) when all slots hold other editions.
    COVSubProductContext* getSubContext(OVSubProductID id);
    // A new context allowing everything, owned by the caller.
    static COVSubProductContext* CreateSubContext(OVSubProductID id);

    ~COVSubFactory() override;

private:
    COVSubFactory() = default;
    COVSubProductContext* m_slots[kSlots] = {nullptr};
};
