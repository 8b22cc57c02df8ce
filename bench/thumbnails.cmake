zido_add_bench(NAME bench_thumbnails SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thumbnails.cpp LIBS ZidoModel Qt6::Widgets)
target_include_directories(bench_thumbnails PRIVATE ${CMAKE_SOURCE_DIR}/app/model/tests)
