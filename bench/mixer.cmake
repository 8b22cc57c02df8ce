zido_add_bench(NAME bench_mixer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer.cpp LIBS Blendavo)
target_include_directories(bench_mixer PRIVATE ${CMAKE_SOURCE_DIR}/libs/mediaproc/mixaudio/tests)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/mixer.cpp PROPERTIES COMPILE_OPTIONS -O3)
