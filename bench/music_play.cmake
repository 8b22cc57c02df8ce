zido_add_bench(NAME bench_music_play SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/music_play.cpp
  LIBS ZidoModel ZidoModelTesting RADavederuz Qt6::Widgets)
