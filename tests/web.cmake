# The web site: its key table here; the pages themselves in headless Chromium and in
# firefox-esr over WebDriver BiDi (label web, web_<case> and web_firefox_<case>), driven by
# puppeteer-core from npm (tests/web/package-lock.json), installed by the web_setup
# fixture into build/web-tests.
zib_test(web_keys_test web_keys_test.cpp LIBS zibconsole)

# The site's server (scripts/serve.mjs): what it serves from a folder with planted links and
# special files, and a port that is taken.
find_program(ZIB_NODE node)
if(ZIB_NODE)
  add_test(NAME web_serve COMMAND ${ZIB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/serve_test.mjs)
  set_tests_properties(web_serve PROPERTIES LABELS web TIMEOUT 60)
endif()

# Making the site: its folder holds exactly the site's files, and so does its worker's list.
add_test(NAME web_site_files COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web/site_files_test.sh
  ${PROJECT_SOURCE_DIR}/console/hosts/web/service_worker.cmake
  ${PROJECT_SOURCE_DIR}/console/hosts/web/page/sw.js.in)
set_tests_properties(web_site_files PROPERTIES LABELS web TIMEOUT 60)

if(ZIB_WEB)
  find_program(ZIB_CHROMIUM NAMES chromium chromium-browser)
  find_program(ZIB_NODE node)
  find_program(ZIB_NPM npm)
  if(NOT ZIB_CHROMIUM OR NOT ZIB_NODE OR NOT ZIB_NPM)
    message(WARNING "The browser tests need chromium, node and npm (scripts/deps installs them)")
    return()
  endif()
  set(modules ${CMAKE_BINARY_DIR}/web-tests)
  add_test(NAME web_setup COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web/setup ${modules})
  set_tests_properties(web_setup PROPERTIES FIXTURES_SETUP web_modules LABELS web TIMEOUT 300)

  set(cases page keys mouse touch article picture type_ahead quit missing_viewer missing_data
    broken_viewer failing_viewer nesting held_key phone focus text link offline update retry file slow wasm_type)
  set(environment
    ZIB_WEB_SITE=${ZIB_WEB_SITE_DIR}
    ZIB_WEB_MODULES=${modules}
    ZIB_PICPNG=$<TARGET_FILE:picpng>
    ZIB_ISSUE_DIR=${ZIB_ISSUE_DIR}
    CHROMIUM=${ZIB_CHROMIUM})
  if(TARGET screenshot)
    list(APPEND cases menu)
    list(APPEND environment ZIB_SCREENSHOT=$<TARGET_FILE:screenshot>)
  endif()
  find_program(ZIB_FIREFOX NAMES firefox-esr firefox)
  if(NOT ZIB_FIREFOX)
    message(WARNING "The browser tests in Firefox need firefox-esr (scripts/deps installs it)")
  endif()
  # A browser keeps two cores busy: ctest -jN runs at most N/2 of them at once, so that a loaded
  # run does not starve them past their waits.
  # Each case runs in Chromium as web_<case> and, when found, in Firefox as web_firefox_<case>.
  set(browsers chromium)
  if(ZIB_FIREFOX)
    list(APPEND browsers firefox)
  endif()
  foreach(browser ${browsers})
    if(browser STREQUAL firefox)
      set(prefix web_firefox_)
      set(browser_environment "${environment};ZIB_BROWSER=firefox;FIREFOX=${ZIB_FIREFOX}")
    else()
      set(prefix web_)
      set(browser_environment "${environment}")
    endif()
    foreach(case ${cases})
      add_test(NAME ${prefix}${case}
        COMMAND ${ZIB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/web_test.mjs ${case})
      set_tests_properties(${prefix}${case} PROPERTIES
        ENVIRONMENT "${browser_environment}"
        FIXTURES_REQUIRED web_modules
        LABELS web
        PROCESSORS 2
        TIMEOUT 180)
    endforeach()
  endforeach()
endif()
