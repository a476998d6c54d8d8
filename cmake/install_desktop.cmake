# Run at install time: writes the desktop entry with an Exec line naming the
# installed launcher by its full path, so the entry works without bin on PATH.
# Expects QUORVANE_DESKTOP_SOURCE, QUORVANE_DESKTOP_WORK, QUORVANE_BINDIR and
# QUORVANE_APPLICATIONS_DIR; CMAKE_INSTALL_PREFIX is the prefix being used.
if(IS_ABSOLUTE "${QUORVANE_BINDIR}")
  set(launcher "${QUORVANE_BINDIR}/quorvane")
else()
  set(launcher "${CMAKE_INSTALL_PREFIX}/${QUORVANE_BINDIR}/quorvane")
endif()
if(IS_ABSOLUTE "${QUORVANE_APPLICATIONS_DIR}")
  set(applications "${QUORVANE_APPLICATIONS_DIR}")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${QUORVANE_APPLICATIONS_DIR}")
endif()

if(launcher MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the install prefix holds a control character: ${launcher}")
endif()
# A '%' would start a field code. A path with characters the Exec line
# reserves is quoted, with ", `, $ and \ escaped inside the quotes; then every
# backslash is doubled once more, as any string value of the file needs.
string(REPLACE "%" "%%" exec "${launcher}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+,:@=%-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()

file(READ "${QUORVANE_DESKTOP_SOURCE}" entry)
# Each Exec line (the entry's and its actions') keeps its options.
string(REPLACE "\nExec=quorvane" "\nExec=${exec}" entry "${entry}")
# A folder of this run's own, as for the manual page.
string(RANDOM LENGTH 12 run)
set(QUORVANE_DESKTOP_WORK "${QUORVANE_DESKTOP_WORK}/${run}")
file(MAKE_DIRECTORY "${QUORVANE_DESKTOP_WORK}")
file(WRITE "${QUORVANE_DESKTOP_WORK}/quorvane.desktop" "${entry}")
# file(INSTALL) adds DESTDIR and lists the file in the install manifest.
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${QUORVANE_DESKTOP_WORK}/quorvane.desktop")
file(REMOVE_RECURSE "${QUORVANE_DESKTOP_WORK}")
