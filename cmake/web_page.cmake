# Run at build time: writes the site's index.html and sw.js from web/ with
# the modules' sizes filled in (for the loading bar), a version naming this
# build's files (for the service worker's cache and the page), the
# SHA-256 of every file the service worker keeps, so that it keeps only
# files of its own build, and the licence page. Expects SOURCE (web/), SITE
# (the site folder, the modules, shell.js, the manifest and the icons
# already in it) and LICENCE (COPYING).
file(SIZE "${SITE}/quorvane.wasm" module_bytes)
file(SIZE "${SITE}/quorvane-threads.wasm" threads_bytes)
set(modules quorvane.js quorvane.wasm quorvane-threads.js quorvane-threads.wasm quorvane-threads.worker.js)
set(version "")
foreach(name index.html shell.js sw.js manifest.webmanifest)
  file(SHA256 "${SOURCE}/${name}" hash)
  string(APPEND version "${hash}")
endforeach()
foreach(name ${modules})
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND version "${hash}")
endforeach()
string(SHA256 version "${version}")
string(SUBSTRING "${version}" 0 16 version)

function(fill_in name)
  file(READ "${SOURCE}/${name}" text)
  string(REPLACE "@QUORVANE_MODULE_BYTES@" "${module_bytes}" text "${text}")
  string(REPLACE "@QUORVANE_THREADS_BYTES@" "${threads_bytes}" text "${text}")
  string(REPLACE "@QUORVANE_SITE_VERSION@" "${version}" text "${text}")
  string(REPLACE "@QUORVANE_SITE_FILES@" "${files}" text "${text}")
  file(WRITE "${SITE}/${name}" "${text}")
endfunction()

set(files "")
fill_in(index.html)
set(files "{")
foreach(name index.html shell.js manifest.webmanifest icons/quorvane-32.png icons/quorvane-128.png
        icons/quorvane-256.png ${modules})
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND files "\n  '${name}': '${hash}',")
endforeach()
string(APPEND files "\n}")
fill_in(sw.js)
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
