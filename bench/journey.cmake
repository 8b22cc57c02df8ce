# The journey's steps through the real windows: run it under cmake/zido-xvfb-run.
zido_add_bench(NAME bench_journey SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/journey.cpp
  LIBS ZidoJourney ZidoProduction OVVideoConverter Profilor)
