# The window host: choosing the host, the relay's messages (unit), the window end to end under
# Xvfb (label window).
zib_test(console_host_select_test console_host_select_test.cpp ${PROJECT_SOURCE_DIR}/console/hosts/host_select.cpp
  LIBS zibconsole)
target_include_directories(console_host_select_test PRIVATE ${zib_console_includes})

zib_test(window_relay_test window_relay_test.cpp LIBS zibconsole)
target_include_directories(window_relay_test PRIVATE ${zib_console_includes})

# End to end: the issue in a window under Xvfb with xdotool (label window).
find_program(ZIB_XVFB Xvfb)
find_program(ZIB_XDOTOOL xdotool)
find_program(ZIB_IMPORT import)
if(TARGET zibreader AND TARGET ZIBMAIN AND TARGET picpng AND X11_FOUND AND ZIB_XVFB AND ZIB_XDOTOOL AND ZIB_IMPORT)
  add_executable(window_check window/window_check.cpp)
  target_link_libraries(window_check PRIVATE zibconsole PkgConfig::LIBPNG)
  add_executable(window_reference window/window_reference.cpp)
  target_link_libraries(window_reference PRIVATE zibreader zibconsole)
  add_executable(wm_close window/wm_close.c)
  target_link_libraries(wm_close PRIVATE PkgConfig::X11)
  add_test(NAME window_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/window_e2e.sh ${ZIB_ISSUE_DIR}
            $<TARGET_FILE_DIR:window_check> $<TARGET_FILE:picpng> ${PROJECT_BINARY_DIR})
  set_tests_properties(window_e2e PROPERTIES LABELS window TIMEOUT 600)
endif()
