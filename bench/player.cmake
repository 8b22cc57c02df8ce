zido_add_bench(NAME bench_player SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player.cpp
  LIBS RADavederuz RADavederuzTesting Qt6::Widgets)
