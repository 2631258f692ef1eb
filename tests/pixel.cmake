# The pieces every pixel host shares (console/hosts/pixel/): host-independent, tested on their own.
set(pixel_dir ${PROJECT_SOURCE_DIR}/console/hosts/pixel)

zib_test(pixel_keyboard_test pixel_keyboard_test.cpp ${pixel_dir}/pc_keyboard.cpp)
target_include_directories(pixel_keyboard_test PRIVATE ${zib_console_includes})

zib_test(pixel_dos_prompt_test pixel_dos_prompt_test.cpp ${pixel_dir}/dos_prompt.cpp)
target_include_directories(pixel_dos_prompt_test PRIVATE ${zib_console_includes})

zib_test(pixel_screen_fit_test pixel_screen_fit_test.cpp ${pixel_dir}/screen_fit.cpp)
target_include_directories(pixel_screen_fit_test PRIVATE ${zib_console_includes})
