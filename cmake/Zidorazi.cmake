# zido_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run by CTest with a private HOME and offscreen Qt.
function(zido_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  # A test whose sources are still being written is left out with a warning
  # rather than breaking the configure step for every other module.
  foreach(src IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(WARNING "${T_NAME}: missing ${src}; test left out")
      return()
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE zido_testmain GTest::gtest GTest::gmock ${T_LIBS})
  add_dependencies(${T_NAME} zido_resources)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZIDORAZI_RESOURCES=${CMAKE_BINARY_DIR}/bin/resources"
    TIMEOUT 600)
  if(ZIDO_SANITIZE AND T_NAME IN_LIST ZIDO_SANITIZE_TESTS)
    # Leaks of the toolkit's caches are not what this run looks for.
    set_property(TEST ${T_NAME} APPEND PROPERTY LABELS sanitize)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
endfunction()

# zido_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(zido_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(TARGET ${B_NAME})
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  add_dependencies(${B_NAME} zido_resources)
endfunction()

# zido_add_xvfb_test(NAME <name> [SOURCES <files...> LIBS <targets...>]
#                    [COMMAND <program> <args...>] [ENVIRONMENT <VAR=value...>])
# A test that needs a real X server: it runs under xvfb-run (a free display,
# screen 1440 x 900 x 24) with the xcb platform and its own HOME, XDG folders
# and 0700 runtime folder, without ZIDORAZI_RESOURCES, labelled "xvfb".
# With SOURCES it builds a GoogleTest executable as zido_add_test does and
# runs it; COMMAND runs any other program (or adds arguments). The test finds
# the application in ZIDO_ZIDORAZI_EXE and writes what it keeps into
# ZIDO_TEST_OUTPUT (default: test-output in the build folder).
function(zido_add_xvfb_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;COMMAND;ENVIRONMENT" ${ARGN})
  set(cmd ${T_COMMAND})
  if(T_SOURCES)
    foreach(src IN LISTS T_SOURCES)
      if(NOT IS_ABSOLUTE ${src})
        set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      endif()
      if(NOT EXISTS ${src})
        message(WARNING "${T_NAME}: missing ${src}; test left out")
        return()
      endif()
    endforeach()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE zido_testmain GTest::gtest GTest::gmock ${T_LIBS})
    add_dependencies(${T_NAME} zido_resources)
    set(cmd $<TARGET_FILE:${T_NAME}> ${T_COMMAND})
  endif()
  set(env "ZIDO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output" ${T_ENVIRONMENT})
  if(TARGET Zidorazi)
    list(APPEND env "ZIDO_ZIDORAZI_EXE=$<TARGET_FILE:Zidorazi>")
  else()
    list(APPEND env "ZIDO_ZIDORAZI_EXE=${CMAKE_BINARY_DIR}/bin/Zidorazi")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/cmake/zido-xvfb-run ${cmd})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS xvfb TIMEOUT 600)
endfunction()
