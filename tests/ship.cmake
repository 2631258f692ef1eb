# The whole issue end to end in tmux, and the installed issue through its launcher (label e2e).
find_program(ZIB_TMUX tmux)
if(ZIB_TMUX AND TARGET ZIBMAIN AND TARGET ZIB2 AND TARGET ZIB3)
  zib_test(issue_e2e_test e2e/issue_e2e_test.cpp e2e/issue_e2e.cpp
    ${PROJECT_SOURCE_DIR}/console/pc/cp437.cpp LABELS e2e)
  target_include_directories(issue_e2e_test PRIVATE ${zib_console_includes})
  target_link_libraries(issue_e2e_test PRIVATE zib_issue_tables)
  target_compile_definitions(issue_e2e_test PRIVATE
    ZIB_ISSUE_DIR="${ZIB_ISSUE_DIR}" ZIB_LAUNCH_TOKEN="${ZIB_LAUNCH_TOKEN}")
  add_dependencies(issue_e2e_test ZIBMAIN ZIB2 ZIB3)
  if(TARGET zib1_dat)
    add_dependencies(issue_e2e_test zib1_dat)
  endif()
endif()

# Installed into a scratch prefix and run through bin/zib.
if(ZIB_TMUX AND TARGET ZIBMAIN)
  add_test(NAME install_e2e COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install_e2e.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_e2e PROPERTIES LABELS e2e TIMEOUT 120)
endif()

# The desktop entry for install prefixes with the characters its command line escapes.
find_program(ZIB_DESKTOP_VALIDATE desktop-file-validate)
find_program(ZIB_GIO gio)
if(ZIB_DESKTOP_VALIDATE AND ZIB_GIO)
  add_test(NAME desktop_entry COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_entry.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(desktop_entry PROPERTIES LABELS e2e TIMEOUT 60)
endif()

# The Debian package made by cpack, unpacked into a scratch root and run.
find_program(ZIB_DPKG_DEB dpkg-deb)
if(ZIB_TMUX AND ZIB_DPKG_DEB AND TARGET ZIBMAIN)
  add_test(NAME deb_e2e COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/deb_e2e.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(deb_e2e PROPERTIES LABELS e2e TIMEOUT 240)
endif()
