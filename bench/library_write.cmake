zido_add_bench(NAME bench_library_write SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/library_write.cpp LIBS ZidoModel)
