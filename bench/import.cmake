# libjpeg writes the large progressive photos with full-size colour (4:4:4).
find_package(JPEG REQUIRED)
zido_add_bench(NAME bench_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/import.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/import_small.cpp LIBS ZidoExplorer Qt6::Widgets JPEG::JPEG)
