#pragma once
// At start: removes the copies imports left in the resource folder that no
// library entry names (a run killed or quit between copying and filing, or
// one of an older version, which copied under the final names). Only what an
// import makes goes: regular files of this user directly in the folder, not
// hidden, of a type the import takes (importable). Nothing goes when the
// library could not be read whole, since a missing entry may name any file.
// Each removal is logged. Returns how many went.
#include <functional>
#include <string>

class CLVRcLibrary;

int LVRemoveUnfiledCopies(const CLVRcLibrary& library, const std::string& folder,
                          const std::function<bool(const std::string& name)>& importable);
