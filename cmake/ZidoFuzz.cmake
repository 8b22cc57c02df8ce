# Fuzz targets of the readers of outside bytes.
#
# zido_add_fuzz(NAME <name> SOURCES <files...> [LIBS <targets...>] SEEDS <folder>)
# The sources define LLVMFuzzerTestOneInput; tests/support/FuzzInputFile.h
# gives the input as a file to readers that take a path. With -DZIDO_FUZZ=ON (clang) it
# is a libFuzzer program under AddressSanitizer and UndefinedBehaviorSanitizer,
# run on its seeds by the test labelled "fuzz" (the smoke of scripts/fuzz);
# the whole build is then instrumented for the fuzzer (-fsanitize=fuzzer-no-link),
# so the libraries it links are too. In any other build it is a program that
# runs each file or folder it is given once, and a test replays its seeds: a
# finding kept as a seed or a test file replays in every build.
#
# scripts/fuzz reads the list of targets and seed folders from
# <build>/fuzz-targets.txt, one "<name> <program> <seeds>" a line.
option(ZIDO_FUZZ "Build the fuzz targets with libFuzzer (clang only; implies ZIDO_SANITIZE)" OFF)
if(ZIDO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIDO_FUZZ needs clang: CC=clang CXX=clang++ (scripts/fuzz sets them)")
  endif()
  set(ZIDO_SANITIZE ON CACHE BOOL "Build with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every fuzz program; scripts/fuzz builds this one target.
add_custom_target(zido_fuzz)
set(_ZIDO_FUZZ_RUN ${CMAKE_CURRENT_LIST_DIR}/zido-fuzz-run)
set(_ZIDO_FUZZ_LSAN ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
# Seconds each target runs in the smoke; scripts/fuzz passes its own.
set(ZIDO_FUZZ_SMOKE_SECONDS 15 CACHE STRING "Seconds each fuzz target runs in the smoke test")

function(zido_add_fuzz)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES OR NOT F_SEEDS)
    message(FATAL_ERROR "zido_add_fuzz: NAME, SOURCES and SEEDS are needed")
  endif()
  set(seeds ${F_SEEDS})
  if(NOT IS_ABSOLUTE ${seeds})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${seeds})
  endif()
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "${F_NAME}: missing seed folder ${seeds}")
  endif()
  foreach(src IN LISTS F_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${F_NAME}: missing source ${src}")
    endif()
  endforeach()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE zido_fuzz_support ${F_LIBS})
  if(ZIDO_FUZZ)
    target_compile_definitions(${F_NAME} PRIVATE ZIDO_LIBFUZZER)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(zido_fuzz ${F_NAME})
    set(work ${CMAKE_BINARY_DIR}/fuzz-smoke/${F_NAME})
    add_test(NAME FuzzSmoke.${F_NAME}
      COMMAND ${_ZIDO_FUZZ_RUN} $<TARGET_FILE:${F_NAME}> ${seeds} ${work} ${ZIDO_FUZZ_SMOKE_SECONDS})
    set_tests_properties(FuzzSmoke.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 3000
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${_ZIDO_FUZZ_LSAN}")
  else()
    target_link_libraries(${F_NAME} PRIVATE zido_fuzz_replay)
    add_test(NAME FuzzReplay.${F_NAME} COMMAND ${F_NAME} ${seeds})
    set_tests_properties(FuzzReplay.${F_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 3000)
    zido_sanitize_test(FuzzReplay.${F_NAME})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZIDO_FUZZ_TARGETS "${F_NAME} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${F_NAME} ${seeds}")
endfunction()

# Written once every module has added its targets.
function(_zido_fuzz_write_list)
  get_property(targets GLOBAL PROPERTY ZIDO_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zido_fuzz_write_list)
