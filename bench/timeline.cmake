zido_add_bench(NAME bench_timeline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timeline.cpp ${CMAKE_SOURCE_DIR}/app/editors/tests/TimeAxisFakeDelegate.h
  LIBS ZidoEditors Qt6::Widgets)
target_include_directories(bench_timeline PRIVATE ${CMAKE_SOURCE_DIR}/app/editors/tests)
