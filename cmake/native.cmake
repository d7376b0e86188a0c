# Linux host: the portable logic and its unit tests. The native preset turns the
# address and undefined-behaviour sanitizers on for everything built here.
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB QUORVAN_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${QUORVAN_UNIT_TESTS})
target_link_libraries(unit_tests PRIVATE quorvan_app gtest_main gmock)
include(GoogleTest)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)
# The rules in plain text, which the tests read the generated table against.
target_compile_definitions(unit_tests PRIVATE QUORVAN_PUBLIC_SUFFIX_RULES="${QUORVAN_GEN_DIR}/public_suffix_rules.txt")

# The benchmarks' verdicts, which say "met" only beyond the rounds' spread.
add_test(NAME bench_spread COMMAND ${QUORVAN_PYTHON} ${CMAKE_SOURCE_DIR}/bench/test_spread.py)
