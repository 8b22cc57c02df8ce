zido_add_bench(NAME bench_photoeditor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/photoeditor.cpp
  LIBS Retouvo ZidoModel Qt6::Widgets)
