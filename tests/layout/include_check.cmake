# include_check.cmake - the platform's house plan, read from its includes (cmake -P, with
# -DCONSOLE=<the console folder>). Fails, naming the file and the line, when:
#   - a file of the PC (pc/) includes a quoted header that is not the PC's own: the PC knows
#     no host and no raster;
#   - a file of the raster (vga/) includes one that is neither its own nor the PC's;
#   - the DOS console's ANSI driver (pc/ansi.*) includes the machine, or the machine's header
#     the ANSI driver: the machine uses the driver, never the other way round.
if(NOT CONSOLE)
  message(FATAL_ERROR "usage: cmake -DCONSOLE=<console folder> -P include_check.cmake")
endif()

set(faults "")

# check(folder allowed_folders...): every quoted include of folder's files names a header in one
# of the allowed folders.
function(check folder)
  file(GLOB files ${CONSOLE}/${folder}/*.h ${CONSOLE}/${folder}/*.cpp)
  list(JOIN ARGN " or " where)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      set(found FALSE)
      foreach(allowed ${ARGN})
        if(NOT header MATCHES "/" AND EXISTS ${CONSOLE}/${allowed}/${header})
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        file(RELATIVE_PATH name ${CONSOLE} ${file})
        list(APPEND faults "console/${name} includes \"${header}\", which is not in ${where}/")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

check(pc pc)
check(vga vga pc)

foreach(pair "pc/ansi.h:machine.h" "pc/ansi.cpp:machine.h" "pc/machine.h:ansi.h")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 header)
  file(STRINGS ${CONSOLE}/${file} lines REGEX "#[ \t]*include[ \t]*\"${header}\"")
  if(lines)
    list(APPEND faults "console/${file} includes \"${header}\"")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The platform's layers include upwards:\n  ${text}")
endif()
message(STATUS "pc/ includes only pc/, vga/ only vga/ and pc/; the ANSI driver and the machine apart")
