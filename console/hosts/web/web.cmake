# The emulated PC for the web page (included by console/CMakeLists.txt under Emscripten): the
# PC core, the pieces the pixel hosts share, the VGA raster and the web host. Every program
# linked with it becomes an ES module factory (NAME.mjs beside NAME.wasm) that the page starts.
file(GLOB console_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/pc/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vga/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hosts/pixel/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hosts/web/*.cpp)
# Not here: the tests' host (hosts/headless/), PNG output (libpng) and the choice between the
# native hosts: the page is the only host there.
list(REMOVE_ITEM console_sources ${CMAKE_CURRENT_SOURCE_DIR}/vga/vga_png.cpp)
# The raster's font table, as the native build generated it.
add_library(zibconsole STATIC ${console_sources} ${ZIB_NATIVE_BINARY_DIR}/console/vga_font.cpp)
target_include_directories(zibconsole PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pc
  ${CMAKE_CURRENT_SOURCE_DIR}/vga ${CMAKE_CURRENT_SOURCE_DIR}/hosts)
target_link_options(zibconsole INTERFACE
  -sENVIRONMENT=web
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  # The page calls main itself (with ccall's async mode, so it learns when main returns after
  # the program slept), and EXIT_RUNTIME runs the atexit handlers that give the screen back.
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=1
  -sASYNCIFY=1
  -sASYNCIFY_IMPORTS=zib_js_wait,zib_js_spawn
  -sASYNCIFY_STACK_SIZE=65536
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,stringToUTF8,lengthBytesUTF8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sINITIAL_MEMORY=16777216)

# The page beside the programs: index.html and the web app manifest carry the issue's title
# (ZIB_ISSUE_TITLE, from the manifest, handed over by the native build); index.html has the style sheet inside, so that
# nothing but the page itself stands between a slow link and the first picture of the page.
set(ZIB_ISSUE_TITLE "ZIB Issue 1" CACHE STRING "The issue's title on the web page")
set(page ${CMAKE_CURRENT_SOURCE_DIR}/hosts/web/page)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page}/zib.css)
file(READ ${page}/zib.css ZIB_PAGE_CSS)
foreach(file index.html manifest.webmanifest)
  configure_file(${page}/${file}.in ${ZIB_ISSUE_DIR}/${file} @ONLY)
endforeach()
foreach(file zib.js zib-text.js)
  configure_file(${page}/${file} ${ZIB_ISSUE_DIR}/${file} COPYONLY)
endforeach()
# The icons the native build made from the opening picture.
foreach(file favicon.png icon-192.png icon-512.png)
  configure_file(${ZIB_NATIVE_BINARY_DIR}/web-icons/${file} ${ZIB_ISSUE_DIR}/${file} COPYONLY)
endforeach()
# Every file of the site, sw.js aside: the page, the programs' modules, the issue's data and
# item names, the credits and licences. The folder is made to hold these and nothing else.
set(ZIB_SITE_FILES
  index.html manifest.webmanifest zib.js zib-text.js favicon.png icon-192.png icon-512.png
  ZIBMAIN.mjs ZIBMAIN.wasm ZIB2.DAT.mjs ZIB2.DAT.wasm ZIB3.DAT.mjs ZIB3.DAT.wasm
  ZIB1.DAT ITEMS.TXT CREDITS.txt LICENSE.txt LICENSE.content.txt THIRD-PARTY.md)
list(JOIN ZIB_SITE_FILES "," site_files)
# The service worker last, keyed by a hash of every other file of the site: a changed site
# is a changed worker, which replaces the old one and its cache.
add_custom_target(zib_service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${ZIB_ISSUE_DIR} -DTEMPLATE=${page}/sw.js.in
          -DFILES=${site_files} -P ${CMAKE_CURRENT_SOURCE_DIR}/hosts/web/service_worker.cmake
  VERBATIM)
add_dependencies(zib_service_worker ZIBMAIN ZIB2 ZIB3 zib1_dat zib_items)
