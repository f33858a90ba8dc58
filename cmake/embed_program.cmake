# Turns the second core's raw program IN into a C++ source OUT defining
#   extern "C" const unsigned char g_ucArm940Program[];  extern "C" const unsigned g_ulArm940ProgramLength;
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "// The second core's program, generated from its raw binary.\n"
  "extern \"C\" const unsigned char g_ucArm940Program[] __attribute__((aligned(4))) = {${body}};\n"
  "extern \"C\" const unsigned g_ulArm940ProgramLength = ${bytes};\n")
