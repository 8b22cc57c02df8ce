zido_add_bench(NAME bench_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export.cpp LIBS ZidoModel OVVideoConverter OVVideoConverterTesting Qt6::Gui PkgConfig::FFMPEG)
# swscale through padded frames (an FFmpeg helper of the codec library).
target_include_directories(bench_export PRIVATE ${CMAKE_SOURCE_DIR}/platform/codecs)
