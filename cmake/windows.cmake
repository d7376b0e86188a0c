# Windows cross-build: the program, the stand-in browser runtime, the test
# programs that drive the program under Wine, and the benchmark's floor.
enable_language(RC)

set(QUORVAN_WIN_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
foreach(layer ${QUORVAN_LAYERS})
  target_compile_definitions(quorvan_${layer} PUBLIC ${QUORVAN_WIN_DEFINITIONS})
  target_compile_options(quorvan_${layer} PRIVATE -ffunction-sections -fdata-sections)
endforeach()

add_executable(Quorvan3 WIN32
  ${QUORVAN_WIN_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/resources/quorvan.rc)
target_compile_options(Quorvan3 PRIVATE -ffunction-sections -fdata-sections)
target_link_options(Quorvan3 PRIVATE -municode -static -Wl,--gc-sections)
target_link_libraries(Quorvan3 PRIVATE quorvan_app comctl32 gdi32 user32 ole32 advapi32)
# The version resource takes its numbers from the project's VERSION, as the
# installer package does.
configure_file(${CMAKE_SOURCE_DIR}/src/resources/version.h.in ${QUORVAN_GEN_DIR}/quorvan_version.h @ONLY)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/resources/quorvan.rc PROPERTIES
  INCLUDE_DIRECTORIES ${QUORVAN_GEN_DIR}
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/resources/quorvan.manifest;${QUORVAN_GEN_DIR}/quorvan_version.h")

# The shipped file is stripped; the benchmark reports its size.
add_custom_command(TARGET Quorvan3 POST_BUILD
  COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:Quorvan3>)

# ctest runs every Windows test program through the Wine harness.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)

include(cmake/msi.cmake)

add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The framework's one use of std::mutex, which the win32 threads flavour lacks,
# is replaced on a Win32 event (see the header).
foreach(gtestTarget gtest gtest_main gmock gmock_main)
  if(TARGET ${gtestTarget})
    target_compile_options(${gtestTarget} PUBLIC
      "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/gtest_win32_notification.h")
  endif()
endforeach()
foreach(dir tests/standin tests/e2e tests/live tests/msi bench)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
