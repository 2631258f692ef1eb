# issue_bench: the staged issue in a pseudo-terminal, with less(1) on the same articles.
if(TARGET issue_bench)
  target_sources(issue_bench PRIVATE ${PROJECT_SOURCE_DIR}/console/terminal/cp437.cpp)
  target_include_directories(issue_bench PRIVATE ${PROJECT_SOURCE_DIR}/console)
  target_link_libraries(issue_bench PRIVATE util)
  target_compile_definitions(issue_bench PRIVATE ZIB_BENCH_ISSUE_DIR="${ZIB_ISSUE_DIR}")
  add_dependencies(issue_bench ZIBMAIN ZIB2 ZIB3)
endif()
