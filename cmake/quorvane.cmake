# One static library per subsystem folder; the sources of the folder itself
# (not its subfolders) are globbed so that adding a unit needs no edit here.
function(quorvane_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${ex})
  endforeach()
  add_library(quorvane_${name} STATIC ${sources})
  target_include_directories(quorvane_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# One library a layer, in the order given (bottom first); each links the one
# below it, and so every layer beneath, never one above. app leaves out its
# main.cpp, which is the program's own; platform its font reader, which only
# the build and the tests run (quorvane_font_table below).
function(quorvane_layers)
  set(below "")
  foreach(layer IN LISTS ARGN)
    if(layer STREQUAL "app")
      quorvane_library(${layer} src/${layer} EXCLUDE main.cpp)
    elseif(layer STREQUAL "platform")
      quorvane_library(${layer} src/${layer} EXCLUDE psf.cpp)
    else()
      quorvane_library(${layer} src/${layer})
    endif()
    if(below)
      target_link_libraries(quorvane_${layer} PUBLIC quorvane_${below})
    endif()
    set(below ${layer})
  endforeach()
endfunction()

# A platform backend, src/platform/<name>/, as the library
# quorvane_platform_<name> on top of the platform's core. No layer links one:
# the program (or a test, tool or benchmark) picks its backend at link time.
function(quorvane_backend name)
  quorvane_library(platform_${name} src/platform/${name})
  target_link_libraries(quorvane_platform_${name} PUBLIC quorvane_platform)
endfunction()

# The labels of a test executable's tests: LABELS on every one, and those
# the sources mark (tests/test_labels.sh), read again after every build.
function(quorvane_test_labels target sources)
  set(labels ${ARGN})
  string(REPLACE ";" " " labels "${labels}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND sh ${CMAKE_SOURCE_DIR}/tests/test_labels.sh ${file} "${labels}" ${sources}
                     VERBATIM)
  # Read after the discovered tests, which it adds the marked labels to.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels_include.cmake)
  file(WRITE ${include} "if(EXISTS \"${file}\")\n  include(\"${file}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# One test executable per folder of tests/, registered with CTest; LABELS
# name the layer its tests are of (tests/CMakeLists.txt has the rules).
function(quorvane_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS ${name})
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} quorvane_platform_headless GTest::gtest GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(test_${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  quorvane_test_labels(test_${name} "${sources}" ${ARG_LABELS})
endfunction()

# The font compiled into the platform: quorvane_font_table reads console-data's
# fonts in QUORVANE_FONT_DIR with the font reader (the library quorvane_psf,
# linking ZLIB) and writes the glyph table the platform compiles. RUN is what
# runs the tool (empty: the tool itself); a build given TABLE, a table another
# build made, compiles that instead.
function(quorvane_font_table)
  cmake_parse_arguments(ARG "" "ZLIB;TABLE" "RUN" ${ARGN})
  add_library(quorvane_psf STATIC ${CMAKE_SOURCE_DIR}/src/platform/psf.cpp)
  target_include_directories(quorvane_psf PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(quorvane_psf PUBLIC quorvane_base ${ARG_ZLIB})
  if(ARG_TABLE)
    target_sources(quorvane_platform PRIVATE ${ARG_TABLE})
    return()
  endif()
  set(fonts "")
  foreach(font cp865-8x8.psf.gz iso01.f08.psf.gz)
    if(NOT EXISTS ${QUORVANE_FONT_DIR}/${font})
      message(FATAL_ERROR "${QUORVANE_FONT_DIR}/${font} is missing: the build compiles the font in "
                          "from the package console-data (or set QUORVANE_FONT_DIR)")
    endif()
    list(APPEND fonts ${QUORVANE_FONT_DIR}/${font})
  endforeach()
  add_executable(quorvane_font_table ${CMAKE_SOURCE_DIR}/tools/font_table.cpp)
  target_link_libraries(quorvane_font_table PRIVATE quorvane_psf)
  if(NOT ARG_RUN)
    set(ARG_RUN $<TARGET_FILE:quorvane_font_table>)
  endif()
  set(table ${CMAKE_BINARY_DIR}/generated/console_font.cpp)
  add_custom_command(OUTPUT ${table}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                     COMMAND ${ARG_RUN} ${QUORVANE_FONT_DIR} ${table}
                     DEPENDS quorvane_font_table ${fonts} COMMENT "Compiling the console font in")
  add_custom_target(quorvane_font_table_file DEPENDS ${table})
  target_sources(quorvane_platform PRIVATE ${table})
  set(QUORVANE_FONT_TABLE_FILE ${table} PARENT_SCOPE)
endfunction()
