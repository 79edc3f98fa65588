# Small helpers shared by the folders' CMakeLists.

# flotar_add_subdirs(<dir>): add every direct subfolder of <dir> that has a CMakeLists.txt.
function(flotar_add_subdirs)
  file(GLOB _children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _children)
  foreach(_c IN LISTS _children)
    if(IS_DIRECTORY "${_c}" AND EXISTS "${_c}/CMakeLists.txt")
      add_subdirectory("${_c}")
    endif()
  endforeach()
endfunction()

# flotar_browser_asan_options(<target>): under AddressSanitizer, an executable
# that runs the embedded browser engine gets its sanitizer defaults
# (cmake/browser_asan_options.cpp says which and why), with the library leak
# suppressions of tests/sanitizer/lsan.supp. A source of the executable
# itself: the runtime finds the functions only there.
function(flotar_browser_asan_options target)
  if(NOT FLOTAR_SANITIZE MATCHES "address")
    return()
  endif()
  set(_supp ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp)
  set(_inc ${PROJECT_BINARY_DIR}/sanitizer/lsan_suppressions.inc)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_supp})
  file(STRINGS ${_supp} _lines REGEX "^[^#]")
  list(JOIN _lines "\\n" _text)
  file(CONFIGURE OUTPUT ${_inc} CONTENT "\"@_text@\\n\"\n" @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/browser_asan_options.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/sanitizer)
endfunction()

# flotar_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [GUI] [BROWSER] [LABELS <labels...>])
# One GoogleTest executable; its cases are registered with CTest one by one.
# Tests without GUI carry the label "nongui" (run again under ThreadSanitizer).
# BROWSER: the test runs the embedded browser engine (or the program, which
# does), whose teardown frees an object with a sized delete of another type
# inside Qt WebEngine itself; under AddressSanitizer that one check is off
# for these tests, as for the program (flotar_browser_asan_options).
function(flotar_add_test)
  cmake_parse_arguments(T "GUI;BROWSER" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_GUI AND NOT FLOTAR_GUI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${T_NAME} PRIVATE
    FLOTAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FLOTAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(_labels ${T_LABELS})
  if(NOT T_GUI)
    list(APPEND _labels nongui)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # gtest_discover_tests flattens PROPERTIES into name/value pairs, so an empty
  # label list (GUI tests) would shift the pairs and several labels would split.
  # The labels are set by a small script that runs after the discovered tests
  # have been added.
  set(_props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_BROWSER)
    flotar_browser_asan_options(${T_NAME})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 300 # listing the tests of a sanitizer build on a busy machine
    TEST_LIST ${T_NAME}_TESTS
    PROPERTIES ${_props})
  if(_labels)
    set(_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
    file(WRITE "${_script}"
      "if(${T_NAME}_TESTS)\n"
      "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${_labels}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
  endif()
endfunction()
