zido_add_bench(NAME bench_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/import.cpp LIBS ZidoExplorer Qt6::Widgets)
