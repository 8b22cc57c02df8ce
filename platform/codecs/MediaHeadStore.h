#pragma once
// The kept heads of music files, shared by the decoder (which makes and
// reads them) and the head reader. Internal to the codec library.
#include "OVCodecs/COVDecoder.h"

#include <memory>
#include <optional>
#include <string>

namespace ovhead {

struct Stamp {
    int64_t size = -1;
    int64_t changed = 0;
};

// A head read from the file with that stamp, or why it could not be read.
// Kept heads are never changed: decoders copy them.
struct Entry {
    Stamp stamp;
    std::shared_ptr<const COVDecoder::Info> head;
    int error = 0;
    std::string why;
};

bool stampOf(const std::string& path, Stamp* out);
void keep(const std::string& path, Entry entry);
std::optional<Entry> find(const std::string& path, const Stamp& stamp);
// Grows by one for every head kept: lets a decoder see cheaply whether its head may have come.
uint64_t generation();
void noteContainerOpen();

} // namespace ovhead
