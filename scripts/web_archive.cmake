# Run by cpack after the Debian package: the web site (build/web/site, with its credits and
# licences) as zib-web-VERSION.tar.gz beside the package, its files under zib-web-VERSION/.
if(NOT IS_DIRECTORY "${CPACK_ZIB_WEB_SITE}")
  message(STATUS "No web site in this build (ZIB_WEB=OFF): no web archive")
  return()
endif()
set(name "zib-web-${CPACK_PACKAGE_VERSION}")
set(stage "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${name}")
file(REMOVE_RECURSE "${stage}")
file(COPY "${CPACK_ZIB_WEB_SITE}/" DESTINATION "${stage}/${name}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${CPACK_PACKAGE_DIRECTORY}/${name}.tar.gz" "${name}"
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${CPACK_PACKAGE_DIRECTORY}/${name}.tar.gz")
endif()
message(STATUS "Web site archive: ${CPACK_PACKAGE_DIRECTORY}/${name}.tar.gz")
