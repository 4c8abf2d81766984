# cmake -DGENERATOR=script.py -DCOMMITTED=file -DOUT=file -P compare_generated.cmake
# Runs a Python generator into the build folder and fails when its output differs from the
# committed file, so the committed copy cannot drift from its generator.
execute_process(COMMAND python3 "${GENERATOR}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what ${GENERATOR} makes (${OUT}): "
                      "rerun the generator and commit its output")
endif()
