# The stand-in service's dialect translation and query path.
flotar_add_fuzzer(fuzz_service_sql
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_service_sql.cpp
  LIBS flotar_service
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/service_sql)
