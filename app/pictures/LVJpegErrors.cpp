/*
 * Points libjpeg's fatal errors at a longjmp and silences its messages.
 */
#include "LVJpegErrors.h"

namespace {

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    std::longjmp(LVJpegErrorsOf(cinfo).jump, 1);
}

void quiet(j_common_ptr, int) {}
void quietOutput(j_common_ptr) {}

} // namespace

void LVUseJpegErrors(jpeg_decompress_struct* cinfo, LVJpegErrors& errors)
{
    // jpeg_std_error fills in the whole handler table, so the three replacements must follow it.
    cinfo->err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.emit_message = quiet;
    errors.pub.output_message = quietOutput;
}
