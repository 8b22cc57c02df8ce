zido_add_bench(NAME bench_drop SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drop.cpp LIBS ZidoShell Qt6::Widgets)
