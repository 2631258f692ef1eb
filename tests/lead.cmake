# End-to-end checks that span the reader, the terminal host and the viewer.
if(TARGET ZIBMAIN AND TARGET ZIB2)
  add_test(NAME held_click_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/held_click_e2e.sh ${ZIB_ISSUE_DIR})
  set_tests_properties(held_click_e2e PROPERTIES LABELS e2e TIMEOUT 120)
endif()
