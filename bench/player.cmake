zido_add_bench(NAME bench_player SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player.cpp LIBS RADavederuz Qt6::Widgets)
target_include_directories(bench_player PRIVATE ${CMAKE_SOURCE_DIR}/platform/player/tests)
