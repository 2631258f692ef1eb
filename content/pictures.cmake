# The issue's six pictures, as the manifest's picture lines say: from a PNG of the content
# folder or drawn at build time by a generator in pictures/. They reach the viewer as the
# libraries zib_pictures_a (set A, linked into ZIB2) and zib_pictures_b (set B, ZIB3). picgen
# also leaves the raw pictures as pictures_<set>.bin for the tests.
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET GLOBAL imagequant)

file(GLOB zibpic_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.cpp)
list(REMOVE_ITEM zibpic_sources ${CMAKE_CURRENT_LIST_DIR}/pictures/picgen.cpp)
add_library(zibpic STATIC ${zibpic_sources})
target_include_directories(zibpic PUBLIC ${CMAKE_CURRENT_LIST_DIR}/pictures)
target_link_libraries(zibpic PRIVATE PkgConfig::IMAGEQUANT PkgConfig::LIBPNG zib_tool_common)
# The generators run at build time; optimise them even in debug builds.
target_compile_options(zibpic PRIVATE -O2)

add_executable(picgen ${CMAKE_CURRENT_LIST_DIR}/pictures/picgen.cpp)
target_link_libraries(picgen PRIVATE zibpic zib_tool_common)

foreach(set A B)
  string(TOLOWER ${set} lower)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/pictures_${lower}.cpp)
  set(data ${CMAKE_CURRENT_BINARY_DIR}/pictures_${lower}.bin)
  add_custom_command(OUTPUT ${source} ${data}
    # libimagequant sums its k-means in OpenMP threads; one thread fixes the order of the sums.
    COMMAND ${CMAKE_COMMAND} -E env OMP_NUM_THREADS=1
            $<TARGET_FILE:picgen> ${set} ${ZIB_CONTENT_MANIFEST} ${source} ${data}
    DEPENDS picgen ${ZIB_CONTENT_FILES}
    COMMENT "Making picture set ${set}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZIB_CONTENT_OUTPUTS ${source} ${data})
  add_library(zib_pictures_${lower} STATIC ${source})
  target_include_directories(zib_pictures_${lower} PRIVATE ${PROJECT_SOURCE_DIR}/viewer)
  set_property(GLOBAL PROPERTY ZIB_PICTURES_${set}_DATA ${data})
endforeach()

# All of the content read and made, or nothing staged: the programs, the viewers and ZIB1.DAT
# reach build/issue only after every record and every picture came through.
get_property(outputs GLOBAL PROPERTY ZIB_CONTENT_OUTPUTS)
add_custom_target(zib_content ALL DEPENDS ${outputs})
foreach(target zib_pictures_a zib_pictures_b zib1_dat ZIBMAIN ZIB2 ZIB3)
  if(TARGET ${target})
    add_dependencies(${target} zib_content)
  endif()
endforeach()
foreach(target zib_content zib_pictures_a zib_pictures_b zib_issue_tables zib1_dat)
  add_dependencies(${target} zib_content_hash)
endforeach()
