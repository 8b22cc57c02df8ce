#pragma once
// The ISO 9660 volume label of a disc or an image, which allows no byte
// outside ASCII, beside a UDF or Joliet label that keeps the name as typed.
// Shared by the disc burner and the image writer, so one name gives one label.
#include "OVCoreExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The primary volume descriptor sits in sector 16 and holds the label 40
// bytes in: 32 bytes padded with spaces.
constexpr int64_t kOVIsoPvdAt = 16 * 2048;
constexpr int64_t kOVIsoLabelAt = kOVIsoPvdAt + 40;
constexpr size_t kOVIsoLabelBytes = 32;

// The name in printable ASCII: letters lose their accents ("Ö" keeps its
// "O"); every other run of characters outside printable ASCII becomes one
// `replacement` between kept characters and is dropped at either end.
OVCORE_EXPORT std::string OVFoldToAscii(std::string_view utf8, char replacement);

// Puts `label` (cut or padded to 32 bytes) into the primary volume descriptor
// of an image as its bytes stream past, piece by piece, in order.
class OVCORE_EXPORT OVIsoLabelPatch {
public:
    explicit OVIsoLabelPatch(std::string label);
    // data holds the image's bytes from offset `at` on; changed in place.
    void apply(int64_t at, char* data, size_t size);
    // Whether a piece from offset `at` reaches into the label.
    static bool reaches(int64_t at) { return at < kOVIsoLabelAt + static_cast<int64_t>(kOVIsoLabelBytes); }

private:
    std::string m_label;
    char m_header[6] = {};
};
