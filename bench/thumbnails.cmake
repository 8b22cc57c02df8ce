zido_add_bench(NAME bench_thumbnails SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thumbnails.cpp
  LIBS ZidoModel ZidoModelTesting Qt6::Widgets)
