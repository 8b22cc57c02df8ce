zido_add_bench(NAME bench_iso SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/iso.cpp LIBS Pressora zido_testfiles)
