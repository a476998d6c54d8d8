# Run at build time: writes the site's index.html and sw.js from web/ with
# the modules' sizes filled in (for the loading bar), a version naming this
# build's files (for the service worker's cache and the page) and the
# SHA-256 of every file the service worker keeps, so that it keeps only
# files of its own build. Expects SOURCE (web/) and SITE (the site folder,
# the modules, shell.js, the manifest and the icons already in it).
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
