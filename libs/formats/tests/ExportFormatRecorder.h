#pragma once
// A chooser delegate that keeps every choice it hears of.
#include "OVExportFormat.h"

#include <string>
#include <vector>

namespace profilor_test {

class ChoiceRecorder : public OVExportFormatDelegate {
public:
    void didSelectedItem(OVExportFormat*, const std::string& name, const std::string& profileId,
                         const std::string& formatId) override
    {
        calls.push_back({name, profileId, formatId});
    }
    std::vector<std::vector<std::string>> calls;
};

} // namespace profilor_test
