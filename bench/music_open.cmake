zido_add_bench(NAME bench_music_open SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/music_open.cpp
  LIBS OVCodecs PkgConfig::FFMPEG Qt6::Core)
