zido_add_bench(NAME bench_removal SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/removal.cpp LIBS ZidoExplorer Qt6::Widgets)
