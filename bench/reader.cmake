# reader_bench: the reader's procedures (test build of its sources) in a pty, and ZIBMAIN itself.
if(TARGET reader_bench AND TARGET zibreader_testsupport)
  target_link_libraries(reader_bench PRIVATE zibreader_testsupport zibreader zibmouse util)
  target_compile_definitions(reader_bench PRIVATE ZIB_BENCH_ISSUE_DIR="${ZIB_ISSUE_DIR}")
endif()
