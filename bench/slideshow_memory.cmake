zido_add_bench(NAME bench_slideshow_memory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/slideshow_memory.cpp LIBS ZidoModel Qt6::Gui)
