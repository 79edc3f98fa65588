flotar_add_fuzzer(fuzz_remoting
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_remoting.cpp
  LIBS flotar_remoting
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/remoting)
