# pos_add_fuzz_target(NAME SOURCES src... [LIBRARIES lib...])
#
# One parser's fuzz target. SOURCES holds the file with LLVMFuzzerTestOneInput and the logic
# sources it drives (compiled into the target, so that in a fuzzing build they carry the
# coverage instrumentation); LIBRARIES is linked as usual.
#
# With -DPOS_FUZZ=ON (clang) it makes the libFuzzer program NAME that scripts/fuzz.sh runs.
# In every other Linux build it makes NAME_replay instead: the same sources with a plain
# main (fuzz/replay_main.cc) that feeds each file of the committed corpus fuzz/corpus/NAME/
# to the target once, registered as the test NAME_corpus_replay. So an input that once
# found a fault keeps being tried by the normal and the sanitizer runs.
function(pos_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "" "SOURCES;LIBRARIES")
  if(WIN32)
    return()
  endif()
  if(POS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      return()  # libFuzzer comes with clang only
    endif()
    set(program ${name})
  else()
    set(program ${name}_replay)
  endif()
  add_executable(${program} ${FUZZ_SOURCES})
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${program} PRIVATE ${FUZZ_LIBRARIES})
  if(POS_FUZZ)
    target_compile_options(${program} PRIVATE -fsanitize=fuzzer)
    target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cc)
    add_test(NAME ${name}_corpus_replay
             COMMAND ${program} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()
