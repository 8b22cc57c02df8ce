zido_add_bench(NAME bench_effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects.cpp LIBS Filtrano)
