zido_add_bench(NAME bench_player_slideshow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player_slideshow.cpp
  LIBS ZidoModel RADavederuz Qt6::Widgets)
