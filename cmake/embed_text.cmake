# Writes a C++ source that holds a text file as a character array, so the
# binary carries it (the word reference for help on one word).
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DSYMBOL=NAME -P embed_text.cmake
# defines  extern const unsigned char NAME[];  extern const unsigned long
# NAME_size;  in namespace zarvex::embedded (a NUL, not counted, ends it).
file(READ "${INPUT}" bytes HEX)
get_filename_component(input_name "${INPUT}" NAME)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Lines of 16 bytes keep the generated file readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from ${input_name} at build time; do not edit.\n"
"namespace zarvex::embedded {\n"
"extern const unsigned char ${SYMBOL}[];\n"
"extern const unsigned long ${SYMBOL}_size;\n"
"const unsigned char ${SYMBOL}[] = {\n${bytes}0x00};\n"
"const unsigned long ${SYMBOL}_size = ${size};\n"
"}  // namespace zarvex::embedded\n")
