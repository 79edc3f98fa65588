flotar_add_fuzzer(fuzz_text_values
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_values.cpp
  LIBS flotar_base
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/text_values)
