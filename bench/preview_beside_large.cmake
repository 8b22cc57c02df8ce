# The large photo is written with libjpeg (LargePhotos).
find_package(JPEG REQUIRED)
zido_add_bench(NAME bench_preview_beside_large SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preview_beside_large.cpp
  ${CMAKE_SOURCE_DIR}/app/pictures/testing/LargePhotos.cpp
  LIBS ZidoModel ZidoModelTesting RADavederuz Qt6::Widgets JPEG::JPEG)
