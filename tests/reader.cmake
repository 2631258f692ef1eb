# Tests of the mouse module and the reader, on the headless host.
if(TARGET zibmouse)
  zib_test(mouse_test ${CMAKE_CURRENT_SOURCE_DIR}/mouse_test.cpp LIBS zibmouse zibconsole)
endif()
