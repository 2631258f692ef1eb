# The picture viewer on the headless host: its main compiled a third time (as zibview_main)
# with picture set A, and the two staged builds checked for their own pictures.
if(TARGET ZIB2 AND TARGET ZIB3)
  add_library(zibview_testable OBJECT ${PROJECT_SOURCE_DIR}/viewer/zibview.cpp)
  target_compile_definitions(zibview_testable PRIVATE
    main=zibview_main ZIB_LAUNCH_TOKEN="${ZIB_LAUNCH_TOKEN}")
  target_include_directories(zibview_testable PRIVATE ${PROJECT_SOURCE_DIR}/viewer)
  target_link_libraries(zibview_testable PRIVATE zibmouse zibconsole)

  get_property(pictures_a GLOBAL PROPERTY ZIB_PICTURES_A_DATA)
  get_property(pictures_b GLOBAL PROPERTY ZIB_PICTURES_B_DATA)
  zib_test(viewer_test ${CMAKE_CURRENT_SOURCE_DIR}/viewer_test.cpp
    $<TARGET_OBJECTS:zibview_testable>
    LIBS zib_pictures_a zibmouse zibconsole)
  target_include_directories(viewer_test PRIVATE ${PROJECT_SOURCE_DIR}/viewer)
  target_compile_definitions(viewer_test PRIVATE
    ZIB_LAUNCH_TOKEN="${ZIB_LAUNCH_TOKEN}"
    ZIB2_PATH="$<TARGET_FILE:ZIB2>" ZIB3_PATH="$<TARGET_FILE:ZIB3>"
    PICTURES_A="${pictures_a}" PICTURES_B="${pictures_b}")
  add_dependencies(viewer_test ZIB2 ZIB3)
endif()

# Both viewers end to end in tmux, by hand and from the reader, from the issue folder as built.
if(TARGET ZIB2 AND TARGET ZIB3)
  add_test(NAME viewer_e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/viewer_e2e.sh ${ZIB_ISSUE_DIR} ${ZIB_LAUNCH_TOKEN})
  set_tests_properties(viewer_e2e PROPERTIES LABELS e2e TIMEOUT 240 RUN_SERIAL ON)
endif()
