# zido_add_test(NAME <name> SOURCES <files...> LIBS <targets...>
#               [ARGS <args...>] [ENVIRONMENT <VAR=value...>] [XVFB])
# One GoogleTest executable run by CTest with a private HOME and offscreen Qt,
# or with XVFB as zido_add_xvfb_test runs it. A source that is not there
# stops the configure step: a test is never left out unnoticed.
function(zido_add_test)
  cmake_parse_arguments(T "XVFB" "NAME" "SOURCES;LIBS;ARGS;ENVIRONMENT" ${ARGN})
  foreach(src IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${T_NAME}: missing source ${src}")
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE zido_testmain GTest::gtest GTest::gmock ${T_LIBS})
  add_dependencies(${T_NAME} zido_resources)
  if(T_XVFB)
    _zido_add_xvfb_run(${T_NAME} $<TARGET_FILE:${T_NAME}> ${T_ARGS} ENVIRONMENT ${T_ENVIRONMENT})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
    set(env "QT_QPA_PLATFORM=offscreen" "ZIDORAZI_RESOURCES=${CMAKE_BINARY_DIR}/bin/resources" ${T_ENVIRONMENT})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 3000)
    zido_sanitize_test(${T_NAME})
  endif()
endfunction()

# zido_sanitize_test(<test>)
# In the sanitizer build: a memory error, a leak or undefined behaviour ends
# the test with a stack. Only leaks wholly inside system libraries are
# suppressed, by the one list in lsan.supp.
set(_ZIDO_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
function(zido_sanitize_test test)
  if(ZIDO_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
      "LSAN_OPTIONS=suppressions=${_ZIDO_LSAN_SUPPRESSIONS}"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
endfunction()

# zido_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
# The sanitizer build makes benchmarks only on request: their figures mean
# nothing there.
function(zido_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(TARGET ${B_NAME})
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  add_dependencies(${B_NAME} zido_resources)
  if(ZIDO_SANITIZE)
    set_target_properties(${B_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# zido_add_xvfb_test(NAME <name> [SOURCES <files...> LIBS <targets...>]
#                    [COMMAND <program> <args...>] [ENVIRONMENT <VAR=value...>])
# A test that needs a real X server: it runs under cmake/zido-xvfb-run (a private Xvfb on a free display,
# screen 1440 x 900 x 24) with the xcb platform and its own HOME, XDG folders
# and 0700 runtime folder, without ZIDORAZI_RESOURCES, labelled "xvfb".
# With SOURCES it builds a GoogleTest executable as zido_add_test does and
# runs it; COMMAND runs any other program (or adds arguments). The test finds
# the application in ZIDO_ZIDORAZI_EXE and writes what it keeps into
# ZIDO_TEST_OUTPUT (default: test-output in the build folder).
function(zido_add_xvfb_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;COMMAND;ENVIRONMENT" ${ARGN})
  if(T_SOURCES)
    zido_add_test(XVFB NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS ${T_LIBS}
      ARGS ${T_COMMAND} ENVIRONMENT ${T_ENVIRONMENT})
  else()
    _zido_add_xvfb_run(${T_NAME} ${T_COMMAND} ENVIRONMENT ${T_ENVIRONMENT})
  endif()
endfunction()

# _zido_add_xvfb_run(<test> <command...> ENVIRONMENT <VAR=value...>)
function(_zido_add_xvfb_run test)
  cmake_parse_arguments(R "" "" "ENVIRONMENT" ${ARGN})
  set(env "ZIDO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output" ${R_ENVIRONMENT})
  if(TARGET Zidorazi)
    list(APPEND env "ZIDO_ZIDORAZI_EXE=$<TARGET_FILE:Zidorazi>")
  else()
    list(APPEND env "ZIDO_ZIDORAZI_EXE=${CMAKE_BINARY_DIR}/bin/Zidorazi")
  endif()
  add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/cmake/zido-xvfb-run ${R_UNPARSED_ARGUMENTS})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" LABELS xvfb TIMEOUT 3000)
  zido_sanitize_test(${test})
endfunction()

# zido_install_shared_libraries(<executable> <destination>)
# Installs every shared library of this project that <executable> links,
# directly or through static libraries, into <destination>. Call it after all
# targets exist. Imported (system) libraries are left to the system.
function(zido_install_shared_libraries exe destination)
  set(seen "")
  set(queue ${exe})
  set(shared "")
  while(queue)
    list(POP_FRONT queue t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND shared ${t})
    endif()
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l IN LISTS links)
      # $<LINK_ONLY:X> names a library a static one needs at link time.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(NOT l MATCHES "^\\$<")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  if(shared)
    install(TARGETS ${shared} LIBRARY DESTINATION ${destination})
  endif()
endfunction()
