zido_add_bench(NAME bench_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export.cpp LIBS ZidoModel OVVideoConverter OVVideoConverterTesting Qt6::Gui PkgConfig::FFMPEG)
