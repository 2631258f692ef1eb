# window_bench starts the staged reader in a window: it needs the issue folder's path.
if(TARGET window_bench)
  target_compile_definitions(window_bench PRIVATE ZIB_BENCH_ISSUE_DIR="${ZIB_ISSUE_DIR}")
  target_include_directories(window_bench PRIVATE ${zib_console_includes})
endif()
