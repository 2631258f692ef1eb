# Tests of the mouse module and the reader, on the headless host.
if(TARGET zibmouse)
  zib_test(mouse_test ${CMAKE_CURRENT_SOURCE_DIR}/mouse_test.cpp LIBS zibmouse zibconsole)
endif()

if(TARGET zibreader)
  add_library(zibreader_testsupport STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/reader_support.cpp ${CMAKE_CURRENT_SOURCE_DIR}/reader_probe.cpp)
  target_include_directories(zibreader_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(zibreader_testsupport PUBLIC zibreader)
  foreach(part menu data article launch)
    zib_test(reader_${part}_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_${part}_test.cpp
      LIBS zibreader_testsupport zibreader)
    target_compile_definitions(reader_${part}_test PRIVATE ZIB_LAUNCH_TOKEN="${ZIB_LAUNCH_TOKEN}")
  endforeach()
  # Items opened by name, against the ITEMS.TXT the build made.
  if(TARGET zib_items)
    zib_test(reader_open_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_open_test.cpp
      LIBS zibreader_testsupport zibreader)
    target_compile_definitions(reader_open_test PRIVATE ZIB_ITEMS_FILE="${ZIB_ISSUE_DIR}/ITEMS.TXT")
    add_dependencies(reader_open_test zib_items)
  endif()
  # The main screen through the VGA raster.
  zib_test(reader_raster_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_raster_test.cpp
    LIBS zibreader_testsupport zibreader PkgConfig::LIBPNG)
endif()

# The reader end to end in tmux, from the issue folder as built.
if(TARGET ZIBMAIN)
  add_test(NAME reader_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reader_e2e.sh ${ZIB_ISSUE_DIR})
  set_tests_properties(reader_e2e PROPERTIES LABELS e2e TIMEOUT 240 RUN_SERIAL ON)
endif()
