#pragma once
// Whether a picture file holds its whole picture, known from its structure
// (segments, chunks, blocks, strips) without decoding its pixels. Decoders
// show a cut JPEG or PNG with a grey or missing part and a cut BMP with
// leftover memory; such files are refused at import and show black in a
// video.
//
// The file is read from its start through a small buffer, never mapped (a
// file that shrinks while it is read is only cut off). How far it is read is
// bounded by what the picture its header declares can hold, and a raised stop
// flag ends the read between pieces. Any thread; no shared state.
#include <QSize>

#include <atomic>
#include <functional>

enum class LVPictureWholeness {
    Whole,      // every part the picture needs is there
    CutOff,     // the file ends before its picture does
    Damaged,    // a part is broken: a bad checksum, data longer than its picture can hold
    Unreadable, // the file cannot be opened or read
    Unchecked,  // a type whose structure is not walked here: its decoder decides
    Stopped,    // the stop flag was raised
};

struct LVPictureFileCheck {
    LVPictureWholeness state = LVPictureWholeness::Unchecked;
    // "jpeg", "png", "gif", "bmp", "tiff" or "webp" by content; "" otherwise.
    const char* format = "";
    // The size the header declares, as stored (no EXIF turn); invalid when
    // none was read.
    QSize declared;
    // The whole structure was walked and checked (segments and markers of a
    // JPEG, chunks and critical checksums of a PNG): with its header read by
    // the decoder too, the file needs no trial decode to be known good.
    bool structureChecked = false;

    // Cut off, damaged or unreadable: not to be shown or imported.
    bool broken() const
    {
        return state == LVPictureWholeness::CutOff || state == LVPictureWholeness::Damaged
            || state == LVPictureWholeness::Unreadable;
    }
};

// Walks the file at path. A file that ends where only its end marker (a
// JPEG's EOI, a PNG's IEND, a GIF's trailer) is missing, after all of its
// picture, is whole: for PNG that is then known by reading the picture's
// coded data to its end. A JPEG's coded data is always read through, end
// marker or not, which costs about a decode at an eighth of its size (where
// the data cannot show its own end, as arithmetic coding cannot, the
// decoder's warnings count as damage): data that ends early at an end marker
// is cut off, or damaged when more follows the marker; scans that leave
// some coefficients or their last bits unsent are the encoder's choice. A
// JPEG whose data leaves bytes over after a scan's or a restart interval's
// blocks, whose progression is out of order, whose header libjpeg refuses
// (a bad or undefined table, a bad length, bad progressive parameters), of
// more scans than any encoder writes, or too small for the Huffman codes of
// the blocks its frame declares, is damaged, and so is one missing a scan
// between others. Arithmetic-coded data that ends rows before its blocks
// is cut off where what its decoder makes of the rest is not one plain
// colour. A Huffman-coded 12-bit or lossless JPEG, which libjpeg does not
// decode, has its header read by libjpeg up to the frame it declines and is
// judged by FFmpeg's decoder told to stop at its first error (a lossless
// scan with a DCT scan's parameters is damaged by its header alone); one no
// decoder here takes (hierarchical, arithmetic 12-bit) is unchecked, left to
// its loader.
LVPictureFileCheck LVCheckPictureFile(const char* path, const std::atomic<bool>* stop = nullptr);

// The same, remembered for the file as it is now (its whole stamp,
// OVFileStamp.h): the pictures of one file decoded again and again are
// walked once. A thread asking while another walks the same state waits for
// that walk's verdict instead of walking it too (one that ends unkept, as an
// I/O error, is walked again by a waiter).
// A stopped check, or a wait for another's stopped, is not remembered.
LVPictureFileCheck LVCheckPictureFileOnce(const char* path, const std::atomic<bool>* stop = nullptr);
// Test hook: called on the asking thread before each walk LVCheckPictureFileOnce
// makes (walks true) and before it first waits for another thread's walk of
// the same state (walks false).
void LVSetPictureCheckObserver(std::function<void(const char* path, bool walks)> observer);

// "cut off", "damaged", "unreadable" ... for log lines.
const char* LVPictureWholenessText(LVPictureWholeness state);
