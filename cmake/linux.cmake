# The native Linux program on GTK 3 and WebKitGTK 4.1: the portable libraries
# and the GTK glue of all four layers.
find_package(PkgConfig REQUIRED)
# epoxy: the question to the display's graphics renderer (shell/graphics_gtk).
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 epoxy)

add_executable(quorvan3 ${QUORVAN_GTK_SOURCES})
target_link_libraries(quorvan3 PRIVATE quorvan_app PkgConfig::WEBKITGTK)

include(cmake/deb.cmake)

foreach(dir tests/linux tests/gtk tests/deb)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
