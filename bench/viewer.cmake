# viewer_bench: starts the staged ZIB2.DAT in a pseudo-terminal.
if(TARGET viewer_bench AND TARGET ZIB2)
  target_compile_definitions(viewer_bench PRIVATE
    ZIB2_PATH="$<TARGET_FILE:ZIB2>" ZIB_LAUNCH_TOKEN="${ZIB_LAUNCH_TOKEN}")
  add_dependencies(viewer_bench ZIB2)
endif()
