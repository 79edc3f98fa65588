flotar_add_fuzzer(fuzz_report_template
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_report_template.cpp
  LIBS flotar_reporttemplate
  CORPUS ${PROJECT_SOURCE_DIR}/resources/reports ${CMAKE_CURRENT_SOURCE_DIR}/corpus/report_template)
