# The measurement of many turned DYMO texts through the label library (Linux only);
#   cmake --build build --target dymo_measure_bench && build/bin/dymo_measure_bench [count...]
if(NOT WIN32)
  add_executable(dymo_measure_bench dymo_measure_bench.cc)
  target_link_libraries(dymo_measure_bench PRIVATE labelsvc_core)
  add_dependencies(dymo_measure_bench labels)
endif()
