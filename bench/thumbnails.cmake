# The large photo is written with libjpeg (LargePhotos).
find_package(JPEG REQUIRED)
zido_add_bench(NAME bench_thumbnails SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thumbnails.cpp
  ${CMAKE_SOURCE_DIR}/app/pictures/testing/LargePhotos.cpp
  LIBS ZidoModel ZidoModelTesting Qt6::Widgets JPEG::JPEG)
