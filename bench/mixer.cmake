zido_add_bench(NAME bench_mixer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer.cpp LIBS Blendavo BlendavoTesting)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/mixer.cpp PROPERTIES COMPILE_OPTIONS -O3)
