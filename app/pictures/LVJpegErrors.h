#pragma once
// libjpeg's error handling as the picture code uses it, set up in one place:
// an error leaves the libjpeg call through a longjmp to the caller's setjmp
// on jump, and nothing is printed. A caller that keeps warnings sets its own
// emit_message after; one that keeps more state derives from LVJpegErrors.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct LVJpegErrors {
    jpeg_error_mgr pub; // first: libjpeg's err points at it
    std::jmp_buf jump;
};

// errors as cinfo's error manager, before jpeg_create_decompress.
void LVUseJpegErrors(jpeg_decompress_struct* cinfo, LVJpegErrors& errors);

// The errors cinfo was given, as the type that holds them.
template <typename Errors = LVJpegErrors>
Errors& LVJpegErrorsOf(j_common_ptr cinfo)
{
    return static_cast<Errors&>(*reinterpret_cast<LVJpegErrors*>(cinfo->err));
}
