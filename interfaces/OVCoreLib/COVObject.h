#pragma once
// Base of every model and engine class. The five virtual members below come
// first in every derived class; deleting through a base pointer destroys the
// whole object.
#include "OVCoreExport.h"

enum OVLogLevel { OV_LOG_INFO = 0, OV_LOG_ERROR = 1, OV_LOG_WARNING = 2 };

class OVCORE_EXPORT COVObject {
public:
    COVObject() = default;
    COVObject(const COVObject&) = default;
    virtual ~COVObject();
    virtual COVObject& operator=(const COVObject& other);
    // Base equality holds for any two objects; subclasses refine it.
    virtual bool operator==(const COVObject& other) const;
    // Ordering used by COVList::Sort: -1, 0 or 1. The base says "equal".
    virtual int comparators(const COVObject* other) const;

    // One line in the text log. level: 0 information, 1 error, 2 warning.
    // Pass user text as an argument ("%s"), never as the format.
    static void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
