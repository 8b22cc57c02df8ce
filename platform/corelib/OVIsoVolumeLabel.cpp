/*
 * Folds text to printable ASCII and replaces the volume label of an ISO image while its data
 * passes through in blocks. The patch gathers the header bytes across calls and touches the label
 * only once they match, so the header must have passed by the time the label does.
 */
#include "OVCoreLib/OVIsoVolumeLabel.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Split in two because "\x01CD001" would be read as one long hex escape.
constexpr char kPvdHeader[] = "\x01" "CD001";

} // namespace

std::string OVFoldToAscii(std::string_view utf8, char replacement)
{
    // Compatibility decomposition parts an accented letter into the letter
    // and its marks, which are dropped.
    const QString folded = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                               .normalized(QString::NormalizationForm_KD);
    std::string out;
    bool pending = false;
    for (const QChar c : folded) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        // A run of such characters becomes one replacement, and only between kept ones: with '_',
        // "a", two kanji and "b" give "a_b".
        if (u < 0x20 || u > 0x7E) {
            pending = true;
            continue;
        }
        if (pending && !out.empty())
            out += replacement;
        pending = false;
        out += static_cast<char>(u);
    }
    return out;
}

OVIsoLabelPatch::OVIsoLabelPatch(std::string label) : m_label(std::move(label))
{
    // Cut or padded with spaces to the fixed field width.
    m_label.resize(kOVIsoLabelBytes, ' ');
}

void OVIsoLabelPatch::apply(int64_t at, char* data, size_t size)
{
    const int64_t end = at + static_cast<int64_t>(size);
    for (int64_t i = std::max(at, kOVIsoPvdAt); i < std::min(end, kOVIsoPvdAt + 6); ++i)
        m_header[i - kOVIsoPvdAt] = data[i - at];
    if (std::memcmp(m_header, kPvdHeader, 6) != 0)
        return;
    const int64_t labelEnd = kOVIsoLabelAt + static_cast<int64_t>(kOVIsoLabelBytes);
    // Only the overlap with this block is written, so a label split over two blocks is patched in
    // two parts.
    for (int64_t i = std::max(at, kOVIsoLabelAt); i < std::min(end, labelEnd); ++i)
        data[i - at] = m_label[static_cast<size_t>(i - kOVIsoLabelAt)];
}
