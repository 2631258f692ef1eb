# The emulated PC (console/pc/) on the headless host; spawn also with real processes.
foreach(module conio ansi mouse bios spawn raster)
  zib_test(console_${module}_test console_${module}_test.cpp LIBS zibconsole)
  target_include_directories(console_${module}_test PRIVATE ${zib_console_includes})
endforeach()
# The raster's tests read PNG files back with libpng itself.
target_link_libraries(console_raster_test PRIVATE PkgConfig::LIBPNG)
