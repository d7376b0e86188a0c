# The program's icon, drawn as SVG in packaging/quorvan3.svg and turned into
# PNG sizes (rsvg-convert, Debian's librsvg2-bin) and a Windows icon file
# (icotool, Debian's icoutils) at build time. The executable itself carries no
# icon: the packages give it to the shortcut, the uninstall entry and the
# desktop's menus.
find_program(QUORVAN_RSVG_CONVERT rsvg-convert REQUIRED)
set(QUORVAN_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/quorvan3.svg)
set(QUORVAN_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(QUORVAN_ICON_SIZES 16 24 32 48 64 128 256)

set(QUORVAN_ICON_PNGS)
foreach(size ${QUORVAN_ICON_SIZES})
  set(png ${QUORVAN_ICON_DIR}/quorvan3-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVAN_ICON_DIR}
    COMMAND ${QUORVAN_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${QUORVAN_ICON_SVG}
    DEPENDS ${QUORVAN_ICON_SVG}
    VERBATIM)
  list(APPEND QUORVAN_ICON_PNGS ${png})
endforeach()

# quorvan_icon_ico(<output>): the Windows icon file with the sizes the shell
# asks for (16 to 48 as bitmaps, 256 as PNG, as Windows stores its large icons).
function(quorvan_icon_ico output)
  find_program(QUORVAN_ICOTOOL icotool REQUIRED)
  set(bitmaps)
  foreach(size 16 24 32 48)
    list(APPEND bitmaps ${QUORVAN_ICON_DIR}/quorvan3-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUORVAN_ICOTOOL} --create --output=${output} ${bitmaps} --raw=${QUORVAN_ICON_DIR}/quorvan3-256.png
    DEPENDS ${bitmaps} ${QUORVAN_ICON_DIR}/quorvan3-256.png
    VERBATIM)
endfunction()
