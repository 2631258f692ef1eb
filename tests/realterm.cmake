# The issue in real terminal emulators (xterm, rxvt-unicode) on a virtual X display, driven by
# real X key and mouse events and checked by screenshot (label realterm).
if(TARGET ZIBMAIN AND TARGET ZIB2 AND TARGET ZIB3)
  # One terminal at a time: two xterms starting side by side under a loaded ctest could wait on
  # each other for minutes.
  zib_test(realterm_e2e_test e2e/realterm_e2e_test.cpp LABELS realterm LOCK realterm)
  target_compile_definitions(realterm_e2e_test PRIVATE ZIB_ISSUE_DIR="${ZIB_ISSUE_DIR}")
  add_dependencies(realterm_e2e_test ZIBMAIN ZIB2 ZIB3)
  if(TARGET zib1_dat)
    add_dependencies(realterm_e2e_test zib1_dat)
  endif()
endif()
