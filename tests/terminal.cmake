# The terminal host: its units on their own, then the host end to end in tmux.
set(terminal_dir ${PROJECT_SOURCE_DIR}/console/hosts/terminal)
set(cp437 ${PROJECT_SOURCE_DIR}/console/pc/cp437.cpp)

zib_test(terminal_input_decoder_test terminal_input_decoder_test.cpp
  ${terminal_dir}/input_decoder.cpp ${cp437})
target_include_directories(terminal_input_decoder_test PRIVATE ${zib_console_includes})

zib_test(terminal_presenter_test terminal_presenter_test.cpp
  ${terminal_dir}/presenter.cpp ${terminal_dir}/presenter_scroll.cpp ${terminal_dir}/spare_row.cpp ${terminal_dir}/charset.cpp
  ${cp437})
target_include_directories(terminal_presenter_test PRIVATE ${zib_console_includes})

zib_test(terminal_answers_test terminal_answers_test.cpp ${terminal_dir}/answers.cpp)
target_include_directories(terminal_answers_test PRIVATE ${zib_console_includes})

zib_test(terminal_dos_screen_test terminal_dos_screen_test.cpp
  ${terminal_dir}/dos_screen.cpp ${terminal_dir}/presenter.cpp ${terminal_dir}/presenter_scroll.cpp
  ${terminal_dir}/spare_row.cpp ${terminal_dir}/charset.cpp ${cp437})
target_include_directories(terminal_dos_screen_test PRIVATE ${zib_console_includes})

zib_test(terminal_pictures_test terminal_pictures_test.cpp ${terminal_dir}/pictures.cpp
  ${terminal_dir}/chafa_library.cpp ${terminal_dir}/palette_match.cpp LIBS ${CMAKE_DL_LIBS})
target_include_directories(terminal_pictures_test PRIVATE ${CHAFA_INCLUDE_DIRS})
target_include_directories(terminal_pictures_test PRIVATE ${zib_console_includes})

# End to end: the probe program in tmux (label e2e).
add_executable(terminal_e2e_probe e2e/probe.cpp)
target_link_libraries(terminal_e2e_probe PRIVATE zibconsole)
zib_test(terminal_e2e_test e2e/terminal_e2e_test.cpp LABELS e2e)
add_dependencies(terminal_e2e_test terminal_e2e_probe)
target_compile_definitions(terminal_e2e_test PRIVATE
  ZIB_PROBE_DIR="$<TARGET_FILE_DIR:terminal_e2e_probe>")

zib_test(terminal_color_mode_test terminal_color_mode_test.cpp ${terminal_dir}/color_mode.cpp
  ${terminal_dir}/charset.cpp ${cp437} LIBS PkgConfig::NCURSESW)
target_include_directories(terminal_color_mode_test PRIVATE ${zib_console_includes})

# The pictures' colours in a 256-colour terminal, measured on the issue's six pictures.
if(TARGET zibpic)
  zib_test(terminal_picture_colours_test terminal_picture_colours_test.cpp ${terminal_dir}/pictures.cpp
    ${terminal_dir}/chafa_library.cpp ${terminal_dir}/palette_match.cpp LIBS zibpic ${CMAKE_DL_LIBS})
  target_include_directories(terminal_picture_colours_test PRIVATE ${CHAFA_INCLUDE_DIRS} ${zib_console_includes})
endif()
