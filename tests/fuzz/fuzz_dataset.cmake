# The binary dataset packet reader (service replies and ".cds" files).
flotar_add_fuzzer(fuzz_dataset
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_dataset.cpp
  LIBS flotar_dataset
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus_dataset)
