# The window host: choosing the host, the relay's messages (unit), the window end to end under
# Xvfb (label window).
zib_test(console_host_select_test console_host_select_test.cpp ${PROJECT_SOURCE_DIR}/console/host_select.cpp
  LIBS zibconsole)
target_include_directories(console_host_select_test PRIVATE ${PROJECT_SOURCE_DIR}/console)

zib_test(window_relay_test window_relay_test.cpp LIBS zibconsole)
target_include_directories(window_relay_test PRIVATE ${PROJECT_SOURCE_DIR}/console)
