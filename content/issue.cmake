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

# The reader's tables (record offsets, menus, the launcher's pictures) from the manifest, as a
# translation unit of their own: zib_issue_tables, linked into the reader.
set(ZIB_TABLES_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/issue_tables.cpp)
add_custom_command(OUTPUT ${ZIB_TABLES_SOURCE}
  COMMAND zibpack tables ${ZIB_CONTENT_MANIFEST} ${ZIB_TABLES_SOURCE}
  DEPENDS zibpack ${ZIB_CONTENT_MANIFEST} ${ZIB_CONTENT_HASH}
  COMMENT "Making the reader's tables"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY ZIB_CONTENT_OUTPUTS ${ZIB_TABLES_SOURCE})
add_library(zib_issue_tables STATIC ${ZIB_TABLES_SOURCE})
target_include_directories(zib_issue_tables PRIVATE ${PROJECT_SOURCE_DIR}/reader)
