zido_add_bench(NAME bench_quit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quit.cpp LIBS ZidoModelTestSupport ZidoQuitDuringDecode Qt6::Widgets)
target_compile_definitions(bench_quit PRIVATE ZIDO_ZIDORAZI_EXE="$<TARGET_FILE:Zidorazi>")
add_dependencies(bench_quit Zidorazi)
