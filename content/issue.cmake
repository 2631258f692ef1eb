# ZIB1.DAT: the screens and articles of the manifest laid out by zibpack into the issue
# folder, rebuilt whenever a source or zibpack changes.
file(GLOB zib1_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/screens/*
  ${CMAKE_CURRENT_LIST_DIR}/articles/*)
add_custom_command(OUTPUT ${ZIB_ISSUE_DIR}/ZIB1.DAT
  COMMAND zibpack build ${CMAKE_CURRENT_LIST_DIR}/manifest ${ZIB_ISSUE_DIR}/ZIB1.DAT
  DEPENDS zibpack ${CMAKE_CURRENT_LIST_DIR}/manifest ${zib1_sources}
  COMMENT "Packing ZIB1.DAT"
  VERBATIM)
add_custom_target(zib1_dat ALL DEPENDS ${ZIB_ISSUE_DIR}/ZIB1.DAT)
