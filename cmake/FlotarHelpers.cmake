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

# flotar_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [GUI] [BROWSER] [LABELS <labels...>])
# One GoogleTest executable; its cases are registered with CTest one by one.
# Tests without GUI carry the label "nongui" (run again under ThreadSanitizer).
# BROWSER: the test runs the embedded browser engine, whose teardown frees an
# object with a sized delete of another type inside Qt WebEngine itself; under
# AddressSanitizer that one check is off for these tests.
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
    list(APPEND _props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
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
