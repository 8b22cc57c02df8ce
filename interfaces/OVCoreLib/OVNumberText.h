#pragma once
// Numbers as text in stored files: always the C locale's form, whatever the
// user's locale (a decimal-comma desktop must write "90.000000").
#include "OVCoreExport.h"

#include <cstdint>
#include <string>

// "%f" form: six decimals; non-finite values are written as 0.
OVCORE_EXPORT std::string OVFormatFixed(double value);
// The same with the given number of decimals (0 to 17).
OVCORE_EXPORT std::string OVFormatFixed(double value, int decimals);
// atof in the C locale: leading blanks skipped, trailing text ignored,
// unparsable text gives 0; "inf" and "1e999" give infinity and "nan" a NaN,
// which every caller checks before using the value.
OVCORE_EXPORT double OVParseDouble(const char* text);
// atoll-like: leading blanks and '+' skipped, trailing text ignored. ok is
// false for unparsable text (result 0) and for values out of range (result
// saturated at the nearer limit).
OVCORE_EXPORT int64_t OVParseInt64(const char* text, bool* ok = nullptr);
