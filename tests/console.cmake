# The emulated PC (console/pc/) on the headless host; spawn also with real processes.
foreach(module conio ansi mouse bios spawn raster)
  zib_test(console_${module}_test console_${module}_test.cpp LIBS zibconsole)
  target_include_directories(console_${module}_test PRIVATE ${zib_console_includes})
endforeach()
# The raster's tests read PNG files back with libpng itself.
target_link_libraries(console_raster_test PRIVATE PkgConfig::LIBPNG)

# The house plan: the PC includes nothing of the raster or of a host, the raster nothing of a
# host (console/README.md).
add_test(NAME console_layers
  COMMAND ${CMAKE_COMMAND} -DCONSOLE=${PROJECT_SOURCE_DIR}/console
          -P ${CMAKE_CURRENT_SOURCE_DIR}/layout/include_check.cmake)
set_tests_properties(console_layers PROPERTIES LABELS unit)
