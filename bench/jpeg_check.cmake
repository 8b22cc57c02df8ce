# The photos are written with libjpeg (the pictures' test support), and the
# reference reads them through libjpeg; FFmpeg's decoder is the reference
# for the codings libjpeg does not decode.
find_package(JPEG REQUIRED)
zido_add_bench(NAME bench_jpeg_check SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_check.cpp
  LIBS ZidoPicturesTestSupport JPEG::JPEG PkgConfig::FFMPEG)
