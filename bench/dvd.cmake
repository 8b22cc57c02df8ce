zido_add_bench(NAME bench_dvd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dvd.cpp
  LIBS ZidoProduction ZidoModel ZidoModelTesting OVVideoConverter Pallenor Discora Qt6::Widgets PkgConfig::FFMPEG)
