# The linker script that puts the code the program runs up to its first
# frame at the head of its .text: the linker's own default script (as it
# shows it with --verbose) with the input sections listed in
# buildtools/startup_order.txt (written by bench/startup_order.py) placed
# first in .text. The kernel maps a program's pages 64 KB around each
# fault, so start-up code spread over the whole program makes all of it
# resident. Sets COBALT_STARTUP_ORDER_SCRIPT to the script written, or
# leaves it empty where the linker shows no default script with a .text of
# the usual shape (then the program is linked as it is).
set(COBALT_STARTUP_ORDER_SCRIPT "")
set(cobalt_order_list ${CMAKE_SOURCE_DIR}/buildtools/startup_order.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cobalt_order_list})
separate_arguments(cobalt_order_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} ${cobalt_order_flags} -nostdlib -Wl,--verbose
          -o ${CMAKE_BINARY_DIR}/startup_order_probe -x c++ /dev/null
  OUTPUT_VARIABLE cobalt_order_verbose ERROR_QUIET RESULT_VARIABLE cobalt_order_status)
file(REMOVE ${CMAKE_BINARY_DIR}/startup_order_probe)
set(cobalt_order_rule "==================================================")
set(cobalt_order_text_head "\n  .text           :\n  {\n")
string(FIND "${cobalt_order_verbose}" "${cobalt_order_rule}\n" cobalt_order_begin)
string(FIND "${cobalt_order_verbose}" "\n${cobalt_order_rule}" cobalt_order_end REVERSE)
string(FIND "${cobalt_order_verbose}" "${cobalt_order_text_head}" cobalt_order_text)
if(cobalt_order_status EQUAL 0 AND cobalt_order_begin GREATER_EQUAL 0
   AND cobalt_order_text GREATER cobalt_order_begin AND cobalt_order_end GREATER cobalt_order_text)
  string(LENGTH "${cobalt_order_rule}\n" cobalt_order_skip)
  math(EXPR cobalt_order_begin "${cobalt_order_begin} + ${cobalt_order_skip}")
  string(LENGTH "${cobalt_order_text_head}" cobalt_order_skip)
  math(EXPR cobalt_order_split "${cobalt_order_text} + ${cobalt_order_skip}")
  math(EXPR cobalt_order_before "${cobalt_order_split} - ${cobalt_order_begin}")
  math(EXPR cobalt_order_after "${cobalt_order_end} + 1 - ${cobalt_order_split}")
  string(SUBSTRING "${cobalt_order_verbose}" ${cobalt_order_begin} ${cobalt_order_before} cobalt_order_script)
  string(SUBSTRING "${cobalt_order_verbose}" ${cobalt_order_split} ${cobalt_order_after} cobalt_order_rest)
  file(STRINGS ${cobalt_order_list} cobalt_order_sections REGEX "^\\.text")
  string(APPEND cobalt_order_script "    /* The code run up to the first frame (buildtools/startup_order.txt).  */\n")
  foreach(section IN LISTS cobalt_order_sections)
    string(APPEND cobalt_order_script "    *(${section})\n")
  endforeach()
  string(APPEND cobalt_order_script "${cobalt_order_rest}")
  file(WRITE ${CMAKE_BINARY_DIR}/startup_order.ld "${cobalt_order_script}")
  set(COBALT_STARTUP_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/startup_order.ld)
endif()
