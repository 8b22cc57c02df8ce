#pragma once
// A temporary library resource of a file on disk (a picture or music), named
// as its id, the way tests and benchmarks fill a library. Header-only, so
// benchmarks use it without GoogleTest.
#include "CLVRcLibrary.h"
#include "CLVResource.h"

#include <string>

namespace modeltest {

// Context is the resource's context class (CLVPictrueRcContext, CLVMusicRcContext).
template <typename Context>
void addFileResource(CLVRcLibrary& library, LVResourceType type, const char* id, const std::string& path,
                     const char* category = nullptr)
{
    auto* r = new CLVResource(LV_STATE_TEMPORARY, type);
    r->setID(id);
    if (category)
        r->setCategoryID(category);
    auto* c = new Context;
    c->setPath(path.c_str());
    c->setName(id);
    r->setContext(c);
    library.addResource(r);
}

} // namespace modeltest
