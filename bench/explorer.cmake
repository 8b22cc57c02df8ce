zido_add_bench(NAME bench_explorer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/explorer.cpp LIBS ZidoExplorer Qt6::Widgets)
