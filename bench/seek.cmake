zido_add_bench(NAME bench_seek SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/seek.cpp LIBS ZidoModel ZidoModelTesting Qt6::Gui)
