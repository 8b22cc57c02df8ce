#pragma once
// Base of the frame classes. A consumer calls SignalSemaSucceed on every frame
// it took from a source once done with it; frames made without a release
// queue ignore the call.
#include "OVCoreLib/COVObject.h"
#include "OVCodecsExport.h"

#include <functional>

class OVCODECS_EXPORT COVSemaObject : public COVObject {
public:
    COVSemaObject() = default;
    COVSemaObject(const COVSemaObject&) : COVObject() {}
    COVSemaObject& operator=(const COVSemaObject&) { return *this; }
    ~COVSemaObject() override;

    void SignalSemaSucceed();
    // Used by pooling sources: called once per SignalSemaSucceed.
    void SetReleaseHandler(std::function<void()> handler) { m_release = std::move(handler); }

private:
    std::function<void()> m_release;
};
