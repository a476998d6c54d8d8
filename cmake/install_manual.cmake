# Run at install time: writes the manual page with the paths of the prefix
# being installed to, compressed as man and Debian want it (no name or time
# in the header, so the package builds the same bytes every time). Expects
# QUORVANE_MANUAL_SOURCE, QUORVANE_MANUAL_WORK, QUORVANE_SETTINGS_DIR,
# QUORVANE_PROGRAM_DIR and QUORVANE_MAN6_DIR, relative to the prefix.
set(QUORVANE_SETTINGS_PATH "${CMAKE_INSTALL_PREFIX}/${QUORVANE_SETTINGS_DIR}/server.ini")
set(QUORVANE_PROGRAM_PATH "${CMAKE_INSTALL_PREFIX}/${QUORVANE_PROGRAM_DIR}/quorvane")
# A backslash or a quote in the prefix would be read as roff.
foreach(path QUORVANE_SETTINGS_PATH QUORVANE_PROGRAM_PATH)
  string(REPLACE "\\" "\\e" ${path} "${${path}}")
  string(REPLACE "\"" "\\(dq" ${path} "${${path}}")
endforeach()
# A folder of this run's own, so installs running side by side never read
# each other's half-written page.
string(RANDOM LENGTH 12 run)
set(QUORVANE_MANUAL_WORK "${QUORVANE_MANUAL_WORK}/${run}")
configure_file("${QUORVANE_MANUAL_SOURCE}" "${QUORVANE_MANUAL_WORK}/quorvane.6" @ONLY)
execute_process(COMMAND gzip -9n -c "${QUORVANE_MANUAL_WORK}/quorvane.6"
                OUTPUT_FILE "${QUORVANE_MANUAL_WORK}/quorvane.6.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed: ${status}")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVANE_MAN6_DIR}" TYPE FILE
     FILES "${QUORVANE_MANUAL_WORK}/quorvane.6.gz")
file(REMOVE_RECURSE "${QUORVANE_MANUAL_WORK}")
