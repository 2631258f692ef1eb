# Makes the site folder SITE hold exactly its files and writes its service worker (sw.js) from
# TEMPLATE: FILES (comma-separated) are the site's files, sw.js aside. Anything else in the
# folder (a file an older build left there) is removed, so that the worker's list, the install
# and the web archive hold the site and nothing more; a listed file that is missing stops the
# build. The worker lists the files and a version made from their contents, so that any change
# to the site changes the worker. Run at every build; the worker is rewritten only when it
# would differ.
cmake_minimum_required(VERSION 3.16)
string(REPLACE "," ";" files "${FILES}")
list(SORT files)
file(GLOB present RELATIVE ${SITE} ${SITE}/* ${SITE}/.*)
foreach(entry ${present})
  if(NOT entry IN_LIST files AND NOT entry STREQUAL "sw.js")
    message(STATUS "Site: removing ${entry}, which is no file of the site")
    file(REMOVE_RECURSE ${SITE}/${entry})
  endif()
endforeach()
set(digests "")
set(names "'./'")
foreach(file ${files})
  if(NOT EXISTS ${SITE}/${file} OR IS_DIRECTORY ${SITE}/${file})
    message(FATAL_ERROR "Site: ${SITE}/${file} is missing")
  endif()
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND names ",\n  './${file}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 ZIB_SITE_VERSION)
set(ZIB_SITE_FILES "${names}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
