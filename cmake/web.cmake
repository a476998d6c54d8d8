# The browser build, configured with emcmake: every layer compiled to
# WebAssembly, zlib from its source tree, the page in build-web/ and the
# test suites run under node. The native configuration never reads this.
# The game comes as two modules: one with threads for pages that are
# cross-origin isolated (shared memory), built in build-web/threads/ by a
# configuration of its own, and one without for the rest.
enable_language(C)

option(QUORVANE_WEB_THREADS "Build only the module with threads" OFF)
set(QUORVANE_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "The folder the site is written to")
if(QUORVANE_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

set(QUORVANE_ZLIB_SOURCE "" CACHE PATH "Unpacked zlib source tree (emscripten cannot use the system's)")
if(NOT EXISTS "${QUORVANE_ZLIB_SOURCE}/deflate.c")
  message(FATAL_ERROR "QUORVANE_ZLIB_SOURCE must name an unpacked zlib source tree")
endif()
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

file(GLOB zlib_sources ${QUORVANE_ZLIB_SOURCE}/*.c)
add_library(quorvane_zlib STATIC ${zlib_sources})
target_include_directories(quorvane_zlib PUBLIC ${QUORVANE_ZLIB_SOURCE})
target_compile_definitions(quorvane_zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
target_compile_options(quorvane_zlib PRIVATE -w -O2)

include(cmake/quorvane.cmake)

# The layers of the native build, bottom first, each linking the one below;
# X11 and the X selections stay out, the browser backend comes in.
set(web_layers base platform noise world gen nav fx shot ui app)
quorvane_layers(${web_layers})
target_link_libraries(quorvane_platform PUBLIC quorvane_zlib)
# The SSE2 paths of the glyph drawing, the scaling and the noise rows,
# translated by emscripten to WebAssembly SIMD.
foreach(layer platform noise)
  target_compile_options(quorvane_${layer} PRIVATE -msimd128 -msse2)
endforeach()
# The font table is written by the font tool run under node; the module with
# threads compiles the one the build without threads wrote.
set(QUORVANE_FONT_TABLE "" CACHE FILEPATH "A font table another build wrote")
if(QUORVANE_FONT_TABLE)
  quorvane_font_table(ZLIB quorvane_zlib TABLE ${QUORVANE_FONT_TABLE})
else()
  find_program(NODE node REQUIRED)
  quorvane_font_table(ZLIB quorvane_zlib
                      RUN ${NODE} --no-experimental-fetch $<TARGET_FILE:quorvane_font_table>)
  target_link_options(quorvane_font_table PRIVATE -sNODERAWFS -sENVIRONMENT=node -sEXIT_RUNTIME)
  set_target_properties(quorvane_font_table PROPERTIES SUFFIX ".js")
endif()
quorvane_backend(web)
if(NOT QUORVANE_WEB_THREADS)
  quorvane_backend(headless) # for the test suites and the icons
endif()

add_executable(quorvane ${CMAKE_SOURCE_DIR}/web/main.cpp)
target_link_libraries(quorvane PRIVATE quorvane_app quorvane_platform_web)
target_link_options(quorvane PRIVATE
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -lidbfs.js
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/page.js")
# The site is one folder holding only what is served: the page, the modules
# and what the page links to, never the build's own files.
set_target_properties(quorvane PROPERTIES SUFFIX ".js" LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page.js
                      RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_SITE})
if(QUORVANE_WEB_THREADS)
  # The game runs in a worker of its own, where it may block and sleep, with
  # a worker ready for each thread the planet builds start.
  # The page's script reads the heap once a frame, to copy the picture, so
  # its slower views of a growable shared heap cost nothing that shows.
  target_link_options(quorvane PRIVATE -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE_STRICT=0 -Wno-pthreads-mem-growth
    "-sPTHREAD_POOL_SIZE=Math.min(navigator.hardwareConcurrency||2,16)+2"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/thread_start.js")
  set_target_properties(quorvane PROPERTIES OUTPUT_NAME quorvane-threads
                        LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/page.js;${CMAKE_SOURCE_DIR}/web/thread_start.js")
  return()
endif()
# Sleeps unwind to the browser (ASYNCIFY), so the frame cycle, the title
# screen and the console's pauses run unchanged on the page's one thread.
target_link_options(quorvane PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)

include(ExternalProject)
set(threads_module ${QUORVANE_SITE}/quorvane-threads.js ${QUORVANE_SITE}/quorvane-threads.wasm
    ${QUORVANE_SITE}/quorvane-threads.worker.js)
ExternalProject_Add(quorvane_threads
  SOURCE_DIR ${CMAKE_SOURCE_DIR} BINARY_DIR ${CMAKE_BINARY_DIR}/threads
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             "-DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}"
             "-DCMAKE_C_FLAGS_RELEASE=${CMAKE_C_FLAGS_RELEASE}"
             -DQUORVANE_ZLIB_SOURCE=${QUORVANE_ZLIB_SOURCE} -DQUORVANE_SITE=${QUORVANE_SITE}
             -DQUORVANE_WEB_THREADS=ON -DQUORVANE_TESTS=OFF -DQUORVANE_FONT_TABLE=${QUORVANE_FONT_TABLE_FILE}
  DEPENDS quorvane_font_table_file
  INSTALL_COMMAND "" BUILD_ALWAYS ON BUILD_BYPRODUCTS ${threads_module})
# The craft's icons, drawn by the desktop icons' tool run under node.
add_executable(quorvane_icons ${CMAKE_SOURCE_DIR}/tools/icons.cpp)
target_link_libraries(quorvane_icons PRIVATE quorvane_shot quorvane_platform_headless)
target_link_options(quorvane_icons PRIVATE -sNODERAWFS -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME)
set_target_properties(quorvane_icons PROPERTIES SUFFIX ".js")
find_program(NODE node REQUIRED)
set(site_files ${QUORVANE_SITE}/index.html ${QUORVANE_SITE}/sw.js ${QUORVANE_SITE}/shell.js
    ${QUORVANE_SITE}/manifest.webmanifest ${QUORVANE_SITE}/icons/quorvane-256.png
    ${QUORVANE_SITE}/licence.html)
set(page_sources index.html shell.js sw.js manifest.webmanifest)
list(TRANSFORM page_sources PREPEND ${CMAKE_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${site_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVANE_SITE}/icons
  COMMAND ${NODE} --no-experimental-fetch $<TARGET_FILE:quorvane_icons> ${QUORVANE_SITE}/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/shell.js ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
          ${QUORVANE_SITE}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DSITE=${QUORVANE_SITE}
          -DLICENCE=${CMAKE_SOURCE_DIR}/COPYING -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
  DEPENDS ${page_sources} ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake ${CMAKE_SOURCE_DIR}/COPYING
          quorvane quorvane_icons
          quorvane_threads ${threads_module})
add_custom_target(quorvane_site ALL DEPENDS ${site_files})

if(QUORVANE_TESTS)
  include(cmake/web_tests.cmake)
endif()
