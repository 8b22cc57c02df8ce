zido_add_bench(NAME bench_photoedit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/photoedit.cpp LIBS Retouvo Qt6::Gui)
