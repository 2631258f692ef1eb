# Pictures from PNG files and the manifest's picture lines.
if(TARGET zibpic)
  zib_test(pictures_test ${CMAKE_CURRENT_SOURCE_DIR}/pictures_test.cpp LIBS zibpic PkgConfig::LIBPNG)
endif()
