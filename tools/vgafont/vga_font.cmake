# zib_vga_font(OUT): generates OUT, the raster's font tables as a C++ source, from the IBM VGA
# 8x16 font of Debian's fonts-pc and its 9x16 form (the 9-dot text mode's glyphs). Add OUT to
# the target that holds the raster.
#
# A native build makes tools/vgafont as a target of its own. A cross build (WebAssembly) cannot
# run what it compiles, so there the tool is a native project of its own in <build>/host/vgafont,
# configured at configure time and built by the rule that makes OUT.
set(ZIB_PC_FONT /usr/share/fonts/pc/Px_IBM_VGA8.ttf CACHE FILEPATH
    "The 8x16 PC ROM font the text raster is drawn in (Debian package fonts-pc)")
set(ZIB_PC_FONT9 /usr/share/fonts/pc/Px_IBM_VGA9.ttf CACHE FILEPATH
    "The same font as the VGA's 9-dot text mode draws it, alternate glyphs included (fonts-pc)")
set(ZIB_VGAFONT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZIB_VGAFONT_SOURCES ${ZIB_VGAFONT_DIR}/vgafont.cpp ${ZIB_VGAFONT_DIR}/CMakeLists.txt
    ${ZIB_VGAFONT_DIR}/../../console/pc/cp437.cpp
    ${ZIB_VGAFONT_DIR}/../../console/pc/cp437.h)

function(zib_vga_font out)
  foreach(font ${ZIB_PC_FONT} ${ZIB_PC_FONT9})
    if(NOT EXISTS ${font})
      message(FATAL_ERROR "${font} is missing: install the Debian package fonts-pc (scripts/deps)")
    endif()
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    set(host ${CMAKE_BINARY_DIR}/host/vgafont)
    if(NOT EXISTS ${host}/CMakeCache.txt)
      # The toolchain's compilers must not leak into the native build.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS
                ${CMAKE_COMMAND} -S ${ZIB_VGAFONT_DIR} -B ${host} -DCMAKE_BUILD_TYPE=Release
        RESULT_VARIABLE configured)
      if(NOT configured EQUAL 0)
        message(FATAL_ERROR "could not configure the native vgafont tool in ${host}")
      endif()
    endif()
    # Built (or brought up to date) by the rule itself, so a changed tool remakes the table.
    set(build_tool COMMAND ${CMAKE_COMMAND} --build ${host})
    set(tool ${host}/vgafont)
    set(tool_dependency ${ZIB_VGAFONT_SOURCES})
  else()
    if(NOT TARGET vgafont)
      add_subdirectory(${ZIB_VGAFONT_DIR} ${CMAKE_BINARY_DIR}/tools/vgafont)
    endif()
    set(build_tool)
    set(tool $<TARGET_FILE:vgafont>)
    set(tool_dependency vgafont)
  endif()
  add_custom_command(
    OUTPUT ${out}
    ${build_tool}
    COMMAND ${tool} ${ZIB_PC_FONT} ${ZIB_PC_FONT9} ${out}
    DEPENDS ${tool_dependency} ${ZIB_PC_FONT} ${ZIB_PC_FONT9}
    COMMENT "Generating the VGA font tables from ${ZIB_PC_FONT} and ${ZIB_PC_FONT9}"
    VERBATIM)
endfunction()
