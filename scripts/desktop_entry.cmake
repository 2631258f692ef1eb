# Writes the desktop entry at install time, its command naming the launcher under the prefix
# given then (cmake --install --prefix). Run by install(CODE) with ZIB_DESKTOP_IN,
# ZIB_DESKTOP_OUT and ZIB_DESKTOP_BINDIR set.
#
# The launcher's path goes into Exec as one quoted argument, escaped as the Desktop Entry
# Specification says: inside the quotes ", `, $ and \ take a backslash; then the value as a
# whole is a string, whose backslashes are doubled; % is a field code, written %%.
set(exec "${CMAKE_INSTALL_PREFIX}/${ZIB_DESKTOP_BINDIR}/zib")
if(exec MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The install prefix holds a line break or a tab, which a desktop entry cannot hold: ${CMAKE_INSTALL_PREFIX}")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
# GLib looks the program up before it expands %%, so a launcher whose path holds a % is started
# through env there.
if(exec MATCHES "%")
  string(REPLACE "%" "%%" exec "${exec}")
  set(ZIB_DESKTOP_EXEC "/usr/bin/env \"${exec}\"")
else()
  set(ZIB_DESKTOP_EXEC "\"${exec}\"")
endif()
configure_file("${ZIB_DESKTOP_IN}" "${ZIB_DESKTOP_OUT}" @ONLY)
