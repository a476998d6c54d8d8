# Run at build time: writes the site's index.html and sw.js from web/ with
# the modules' sizes filled in (for the loading bar) and a version naming
# this build's files (for the service worker's cache), and the licence page.
# Expects SOURCE (web/), SITE (the site folder, the module already in it) and
# LICENCE (COPYING).
file(SIZE "${SITE}/quorvane.wasm" module_bytes)
file(SIZE "${SITE}/quorvane-threads.wasm" threads_bytes)
set(version "")
foreach(name index.html shell.js sw.js manifest.webmanifest)
  file(SHA256 "${SOURCE}/${name}" hash)
  string(APPEND version "${hash}")
endforeach()
foreach(name quorvane.js quorvane.wasm quorvane-threads.js quorvane-threads.wasm quorvane-threads.worker.js)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND version "${hash}")
endforeach()
string(SHA256 version "${version}")
string(SUBSTRING "${version}" 0 16 version)
foreach(name index.html sw.js)
  file(READ "${SOURCE}/${name}" text)
  string(REPLACE "@QUORVANE_MODULE_BYTES@" "${module_bytes}" text "${text}")
  string(REPLACE "@QUORVANE_THREADS_BYTES@" "${threads_bytes}" text "${text}")
  string(REPLACE "@QUORVANE_SITE_VERSION@" "${version}" text "${text}")
  file(WRITE "${SITE}/${name}" "${text}")
endforeach()
# The licence as a page of its own (LICENCE, the source's COPYING), since a
# host types a file by its extension; index.html links to it.
file(READ "${LICENCE}" text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
file(WRITE "${SITE}/licence.html" "<!doctype html>
<html lang=\"en\">
<meta charset=\"utf-8\">
<title>Quorvane: GNU General Public License, version 2 or later</title>
<p>Quorvane is free software: you can redistribute it and/or modify it under the terms of the
GNU General Public License as published by the Free Software Foundation, either version 2 of the
License, or (at your option) any later version.</p>
<pre>${text}</pre>
</html>
")
