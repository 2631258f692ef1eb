# zibpack and the issue's content: unit tests, and the built ZIB1.DAT checked as shipped.
# zibreader_testsupport comes from reader.cmake, which may be read after this fragment.
if(TARGET zibpack_core AND TARGET zibreader)
  zib_test(zibpack_test ${CMAKE_CURRENT_SOURCE_DIR}/zibpack_test.cpp
    LIBS zibpack_core zibreader_testsupport zibreader)
endif()
if(TARGET zibpack)
  add_test(NAME zib1_dat_check COMMAND zibpack check ${ZIB_ISSUE_DIR}/ZIB1.DAT)
  set_tests_properties(zib1_dat_check PROPERTIES LABELS content)
endif()
