# Run at build time: writes the site's index.html from web/index.html with
# the module's size filled in, for the loading bar. Expects PAGE, MODULE, OUT.
file(SIZE "${MODULE}" module_bytes)
file(READ "${PAGE}" page)
string(REPLACE "@QUORVANE_MODULE_BYTES@" "${module_bytes}" page "${page}")
file(WRITE "${OUT}" "${page}")
