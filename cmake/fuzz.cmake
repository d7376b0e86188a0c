# Linux host, clang: one libFuzzer program per piece of code that takes outside
# input (tests/fuzz/fuzz_<name>.cpp), with the address and undefined-behaviour
# sanitizers on. Each target checks properties of what it computes, not only
# that nothing crashes. ctest runs each for a short while, starting from its
# seed corpus in tests/fuzz/corpus/<name>/; bench/fuzz.sh runs them long.
set(QUORVAN_FUZZ_SECONDS 20 CACHE STRING "How long ctest runs each fuzz target, in seconds")

file(GLOB QUORVAN_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(source ${QUORVAN_FUZZ_TARGETS})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${target})
  # The unit tests' log sink records what logf writes, so targets can check it.
  add_executable(${target} ${source} ${CMAKE_SOURCE_DIR}/tests/unit/log_sink.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(${target} PRIVATE quorvan_app)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${target}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fuzz-run.sh $<TARGET_FILE:${target}>
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name} ${CMAKE_BINARY_DIR}/fuzz-work/${name}
                   -max_total_time=${QUORVAN_FUZZ_SECONDS})
  set_tests_properties(${target} PROPERTIES LABELS fuzz)
endforeach()
# The rules in plain text, which the public suffix target reads the generated
# table against.
target_compile_definitions(fuzz_public_suffix PRIVATE QUORVAN_PUBLIC_SUFFIX_RULES="${QUORVAN_GEN_DIR}/public_suffix_rules.txt")
