zido_add_bench(NAME bench_transitions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/transitions.cpp LIBS Seguelo Qt6::Gui)
