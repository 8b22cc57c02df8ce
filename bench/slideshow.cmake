zido_add_bench(NAME bench_slideshow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/slideshow.cpp LIBS ZidoModel Qt6::Gui)
