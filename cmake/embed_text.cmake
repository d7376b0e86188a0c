# Writes OUTPUT, a C++ file defining `extern const char SYMBOL[]` with the bytes
# of INPUT followed by a NUL. Bytes rather than a raw string literal, so no
# sequence in the input can end the literal early.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; edit that file instead.\n#include \"browser/page_script.h\"\nextern const char ${SYMBOL}[] = {\n${bytes}0x00};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
