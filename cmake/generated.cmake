# Sources made at build time: the Unicode tables (from Debian's unicode-data
# package), the public suffix table (from Debian's publicsuffix package) and the
# page script, embedded from its .js file so that the program
# and the browser tests share one source.
set(UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Unicode Character Database (Debian's unicode-data package)")
set(PUBLIC_SUFFIX_LIST /usr/share/publicsuffix/public_suffix_list.dat CACHE FILEPATH
    "The Public Suffix List (Debian's publicsuffix package)")
set(QUORVAN_GEN_DIR ${CMAKE_BINARY_DIR}/generated)

add_custom_command(
  OUTPUT ${QUORVAN_GEN_DIR}/unicode_tables.cpp
  COMMAND ${QUORVAN_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/gen_unicode_tables.py
          ${UNICODE_DATA_DIR}/UnicodeData.txt ${UNICODE_DATA_DIR}/PropList.txt
          ${QUORVAN_GEN_DIR}/unicode_tables.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_unicode_tables.py
          ${UNICODE_DATA_DIR}/UnicodeData.txt ${UNICODE_DATA_DIR}/PropList.txt
  COMMENT "Generating Unicode tables")

add_custom_command(
  OUTPUT ${QUORVAN_GEN_DIR}/public_suffix_table.cpp ${QUORVAN_GEN_DIR}/public_suffix_rules.txt
  COMMAND ${QUORVAN_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/gen_public_suffix_table.py
          ${PUBLIC_SUFFIX_LIST} ${QUORVAN_GEN_DIR}/public_suffix_table.cpp
          ${QUORVAN_GEN_DIR}/public_suffix_rules.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_public_suffix_table.py ${PUBLIC_SUFFIX_LIST}
  COMMENT "Generating the public suffix table")

add_custom_command(
  OUTPUT ${QUORVAN_GEN_DIR}/page_script.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/src/browser/page_script.js
          -DOUTPUT=${QUORVAN_GEN_DIR}/page_script.cpp -DSYMBOL=pageScript
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/src/browser/page_script.js ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the page script")

set(QUORVAN_GENERATED_SOURCES
  ${QUORVAN_GEN_DIR}/unicode_tables.cpp
  ${QUORVAN_GEN_DIR}/public_suffix_table.cpp
  ${QUORVAN_GEN_DIR}/page_script.cpp)
