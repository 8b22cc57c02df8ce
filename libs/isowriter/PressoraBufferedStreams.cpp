/*
 * Puts a read buffer between libisofs and the plain files of an image tree by swapping each stream
 * record's method table and data pointer in place. The constructor walks the tree and wraps the
 * streams; from then on libisofs calls the buffered methods, which pass on to the original ones
 * through a saved copy of the record. The destructor puts the original pointers back. Wrapped
 * streams are kept as bare pointers with no reference taken, so the image and its streams must
 * outlive the object.
 */
#include "PressoraBufferedStreams.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// libisofs hides its stream record from C++ ("class" is a member name); this
// has the same layout.
struct StreamRecord {
    IsoStreamIface* methods;
    int refcount;
    void* data;
};

constexpr size_t kBufferBytes = 1u << 20;

struct Buffered {
    StreamRecord inner;  // the original stream's methods and data
    // Allocated at the first read and dropped at close, so a wrapped file that is not being read
    // costs no buffer.
    std::unique_ptr<char[]> buffer;
    size_t at = 0;
    size_t filled = 0;
    bool ended = false;
};

Buffered* state(IsoStream* stream) { return static_cast<Buffered*>(reinterpret_cast<StreamRecord*>(stream)->data); }
// The original methods get this embedded record instead of the real one and find their own data in
// it; only a wrapped stream may be passed here.
IsoStream* innerOf(IsoStream* stream) { return reinterpret_cast<IsoStream*>(&state(stream)->inner); }

int bufferedOpen(IsoStream* stream)
{
    Buffered* self = state(stream);
    self->at = self->filled = 0;
    self->ended = false;
    return self->inner.methods->open(innerOf(stream));
}

int bufferedClose(IsoStream* stream)
{
    Buffered* self = state(stream);
    self->buffer.reset();
    self->at = self->filled = 0;
    return self->inner.methods->close(innerOf(stream));
}

off_t bufferedSize(IsoStream* stream) { return state(stream)->inner.methods->get_size(innerOf(stream)); }

// Full counts until the end, as libisofs requires of a stream.
int bufferedRead(IsoStream* stream, void* target, size_t count)
{
    Buffered* self = state(stream);
    char* out = static_cast<char*>(target);
    size_t done = 0;
    while (done < count) {
        if (self->at == self->filled) {
            if (self->ended)
                break;
            if (!self->buffer)
                self->buffer.reset(new char[kBufferBytes]);
            const int n = self->inner.methods->read(innerOf(stream), self->buffer.get(), kBufferBytes);
            if (n < 0)
                return done > 0 ? static_cast<int>(done) : n;
            self->at = 0;
            self->filled = static_cast<size_t>(n);
            // A short read is not the end; only an empty one is.
            if (n == 0) {
                self->ended = true;
                break;
            }
        }
        // With 2048-byte requests and a 3000-byte file read in one go, the first call copies 2048,
        // the second copies 952, meets the empty read and returns 952, and the third returns 0.
        const size_t piece = std::min(count - done, self->filled - self->at);
        std::memcpy(out + done, self->buffer.get() + self->at, piece);
        self->at += piece;
        done += piece;
    }
    return static_cast<int>(done);
}

int bufferedRepeatable(IsoStream* stream) { return state(stream)->inner.methods->is_repeatable(innerOf(stream)); }

void bufferedId(IsoStream* stream, unsigned int* fs, dev_t* dev, ino_t* ino)
{
    state(stream)->inner.methods->get_id(innerOf(stream), fs, dev, ino);
}

// Only reached if the image let go of a stream while it was wrapped.
void bufferedFree(IsoStream* stream)
{
    Buffered* self = state(stream);
    // The inner record lives inside self, so the original data has to be released before self is
    // deleted.
    self->inner.methods->free(innerOf(stream));
    delete self;
}

int bufferedUpdateSize(IsoStream* stream)
{
    Buffered* self = state(stream);
    // The version is tested first because a version 0 method table has no update_size member to
    // look at.
    return self->inner.methods->version >= 1 && self->inner.methods->update_size
               ? self->inner.methods->update_size(innerOf(stream))
               : 1;
}

IsoStream* bufferedInput(IsoStream*, int) { return nullptr; }

// The type tag is "user", not "fsrc", so isPlainFileStream turns down a stream that is already
// wrapped and it is never wrapped twice.
IsoStreamIface kBufferedMethods = {
    2, {'u', 's', 'e', 'r'}, bufferedOpen, bufferedClose, bufferedSize, bufferedRead, bufferedRepeatable,
    bufferedId, bufferedFree, bufferedUpdateSize, bufferedInput, nullptr, nullptr,
};

bool isPlainFileStream(IsoStream* stream)
{
    auto* record = reinterpret_cast<StreamRecord*>(stream);
    return record->methods && std::memcmp(record->methods->type, "fsrc", 4) == 0;
}

} // namespace

PressoraBufferedStreams::PressoraBufferedStreams(IsoImage* image)
{
    if (image)
        wrapTree(iso_image_get_root(image));
}

void PressoraBufferedStreams::wrapTree(IsoDir* dir)
{
    IsoDirIter* iterator = nullptr;
    if (iso_dir_get_children(dir, &iterator) < 0)
        return;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iterator, &node) == 1) {
        const enum IsoNodeType type = iso_node_get_type(node);
        if (type == LIBISO_DIR) {
            wrapTree(reinterpret_cast<IsoDir*>(node));
        } else if (type == LIBISO_FILE) {
            IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
            if (!stream || !isPlainFileStream(stream))
                continue;
            auto* record = reinterpret_cast<StreamRecord*>(stream);
            auto* wrapped = new Buffered;
            // The original pointers are saved before the next two lines overwrite them. The count
            // of 1 belongs to the copy alone; the real record keeps its own refcount.
            wrapped->inner = {record->methods, 1, record->data};
            record->methods = &kBufferedMethods;
            record->data = wrapped;
            m_wrapped.push_back(stream);
        }
    }
    iso_dir_iter_free(iterator);
}

PressoraBufferedStreams::~PressoraBufferedStreams()
{
    for (IsoStream* stream : m_wrapped) {
        auto* record = reinterpret_cast<StreamRecord*>(stream);
        // A record whose method table is no longer ours has data of another type, so it must not
        // be cast to Buffered.
        if (record->methods != &kBufferedMethods)
            continue;
        Buffered* wrapped = static_cast<Buffered*>(record->data);
        record->methods = wrapped->inner.methods;
        record->data = wrapped->inner.data;
        delete wrapped;
    }
}
