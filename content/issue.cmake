# ZIB1.DAT: the screens and articles of the manifest laid out by zibpack, rebuilt whenever a
# content file or zibpack changes. Nothing reaches the issue folder until all of the content,
# pictures included, has been read without an error (zib_content, from pictures.cmake).
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ZIB1.DAT
  COMMAND zibpack build ${ZIB_CONTENT_MANIFEST} ${CMAKE_CURRENT_BINARY_DIR}/ZIB1.DAT
  DEPENDS zibpack ${ZIB_CONTENT_FILES}
  COMMENT "Packing ZIB1.DAT"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY ZIB_CONTENT_OUTPUTS ${CMAKE_CURRENT_BINARY_DIR}/ZIB1.DAT)

add_custom_command(OUTPUT ${ZIB_ISSUE_DIR}/ZIB1.DAT
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/ZIB1.DAT ${ZIB_ISSUE_DIR}/ZIB1.DAT
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ZIB1.DAT
  COMMENT "Staging ZIB1.DAT"
  VERBATIM)
add_custom_target(zib1_dat ALL DEPENDS ${ZIB_ISSUE_DIR}/ZIB1.DAT)
