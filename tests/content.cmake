# zibpack and the issue's content: unit tests, and the built ZIB1.DAT checked as shipped.
# zibreader_testsupport comes from reader.cmake, which may be read after this fragment.
if(TARGET zibpack_core AND TARGET zibreader)
  zib_test(zibpack_test ${CMAKE_CURRENT_SOURCE_DIR}/zibpack_test.cpp
    LIBS zibpack_core zib_tool_common zibreader_testsupport zibreader)
  target_compile_definitions(zibpack_test PRIVATE ZIB_TEST_CONTENT_DIR="${ZIB_CONTENT_DIR}")
endif()
if(TARGET zibpack)
  add_test(NAME zib1_dat_check COMMAND zibpack check ${ZIB_ISSUE_DIR}/ZIB1.DAT ${ZIB_CONTENT_DIR}/manifest)
  set_tests_properties(zib1_dat_check PROPERTIES LABELS content)
endif()

# An issue from a folder of its own: zibpack new, built with -DZIB_CONTENT in a build of its
# own, changed (a PNG picture, an .ans screen, an article) and read in tmux; a content error
# leaves the staged issue alone.
find_program(ZIB_TMUX tmux)
if(ZIB_TMUX AND TARGET zibpack AND TARGET ZIBMAIN)
  add_test(NAME content_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/content_e2e.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(content_e2e PROPERTIES LABELS e2e TIMEOUT 600)
endif()

# zibpack preview --watch in tmux: at an item, and again after a change.
if(ZIB_TMUX AND TARGET zibpack AND TARGET ZIBMAIN)
  add_test(NAME preview_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/preview_e2e.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(preview_e2e PROPERTIES LABELS e2e TIMEOUT 600)
endif()
