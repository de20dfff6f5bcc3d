# Prints the size of the DOS viewer's code (0x5D7 up to the end of the code)
# and the room that is left for the records below the stack at 0xFFFE.
file(SIZE ${VIEWER_BIN} image_bytes)
math(EXPR code_end "0x100 + ${image_bytes}")
math(EXPR code_bytes "${code_end} - 0x5D7")
math(EXPR room "0xFFFE - ${code_end}")
math(EXPR code_end_hex "${code_end}" OUTPUT_FORMAT HEXADECIMAL)
set(verdict "")
if(code_bytes GREATER_EQUAL 8192)
  set(verdict " -- over the 8 KB goal")
endif()
message(STATUS "DOS viewer: code ${code_bytes} bytes (0x5D7 to ${code_end_hex}), "
               "room for records ${room} bytes${verdict}")
