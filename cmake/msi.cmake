# The Windows installer package, Quorvan3-<version>.msi, built by wixl
# (Debian's wixl) from packaging/windows/quorvan3.wxs with the project's
# version, the stripped executable and the icon. The package test also needs a
# second package of a higher version, to see it replace the first.
include(cmake/icon.cmake)
find_program(QUORVAN_WIXL wixl REQUIRED)
set(QUORVAN_ICO ${QUORVAN_ICON_DIR}/quorvan3.ico)
quorvan_icon_ico(${QUORVAN_ICO})

# quorvan_msi(<target> <output> <version>)
# wixl finds files only by paths relative to its working folder: it runs in
# the executable's folder.
function(quorvan_msi target output version)
  file(RELATIVE_PATH ico ${CMAKE_BINARY_DIR} ${QUORVAN_ICO})
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUORVAN_WIXL} -a x64 -D Version=${version} -D ExePath=$<TARGET_FILE_NAME:Quorvan3>
            -D IconPath=${ico} -o ${output} ${CMAKE_SOURCE_DIR}/packaging/windows/quorvan3.wxs
    WORKING_DIRECTORY $<TARGET_FILE_DIR:Quorvan3>
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows/quorvan3.wxs ${QUORVAN_ICO} Quorvan3
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(QUORVAN_MSI ${CMAKE_BINARY_DIR}/Quorvan3-${PROJECT_VERSION}.msi)
quorvan_msi(msi ${QUORVAN_MSI} ${PROJECT_VERSION})
