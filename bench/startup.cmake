zido_add_bench(NAME bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp LIBS ZidoShell Qt6::Widgets)
