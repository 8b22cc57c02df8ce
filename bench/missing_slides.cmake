zido_add_bench(NAME bench_missing_slides SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/missing_slides.cpp LIBS ZidoModel Qt6::Core)
