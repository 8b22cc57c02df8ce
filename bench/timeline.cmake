zido_add_bench(NAME bench_timeline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timeline.cpp
  LIBS ZidoEditors ZidoEditorsTesting Qt6::Widgets)
