# Run at every build: a digest of every file of the content folder DIR (its name and the SHA-256
# of its bytes), written to OUT only when it changed. The content's build steps depend on OUT,
# so a file put back with an older time (cp -a of an earlier copy) rebuilds the issue too.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIR}" "${DIR}/*")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")
list(SORT files)
set(digest "")
foreach(f IN LISTS files)
  file(SHA256 "${DIR}/${f}" sum)
  string(APPEND digest "${sum}  ${f}\n")
endforeach()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL digest)
  file(WRITE "${OUT}" "${digest}")
endif()
