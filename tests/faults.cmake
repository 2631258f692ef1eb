# Fault tests: the real programs in tmux, each script in tests/faults/ one test (label e2e).
# Each runs in a scratch copy of the issue folder and a tmux server of its own.
find_program(ZIB_TMUX tmux)
if(ZIB_TMUX AND TARGET ZIBMAIN AND TARGET ZIB2 AND TARGET ZIB3)
  file(GLOB fault_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/faults/*.sh)
  list(FILTER fault_scripts EXCLUDE REGEX "/lib\\.sh$")
  foreach(script ${fault_scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME faults_${name} COMMAND bash ${script} ${ZIB_ISSUE_DIR})
    set_tests_properties(faults_${name} PROPERTIES LABELS e2e TIMEOUT 400)
  endforeach()
endif()

# Unit tests of faults the fuzzers found in the platform layer.
if(TARGET zibconsole)
  zib_test(faults_headless_test faults/headless_script_test.cpp LIBS zibconsole)
endif()
