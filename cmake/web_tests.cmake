# The test suites that need no X server, compiled with emscripten and run
# under node with the host's file system (golden files, console fonts).
set(gtest_dir /usr/src/googletest/googletest)
if(NOT EXISTS ${gtest_dir}/src/gtest-all.cc)
  message(FATAL_ERROR "${gtest_dir} is missing (package libgtest-dev)")
endif()
add_library(quorvane_gtest STATIC ${gtest_dir}/src/gtest-all.cc ${gtest_dir}/src/gtest_main.cc)
target_include_directories(quorvane_gtest SYSTEM PUBLIC ${gtest_dir}/include PRIVATE ${gtest_dir})
target_compile_options(quorvane_gtest PRIVATE -w)

find_program(NODE node REQUIRED)
enable_testing()

function(quorvane_web_test name)
  cmake_parse_arguments(ARG "" "FILTER" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} quorvane_platform_headless quorvane_gtest)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_options(test_${name} PRIVATE -sNODERAWFS -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH
                      -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME)
  set_target_properties(test_${name} PROPERTIES SUFFIX ".js")
  # Node 18 and later fetch the .wasm through their own fetch, which cannot
  # read a local file.
  add_test(NAME web.${name} COMMAND ${NODE} --no-experimental-fetch $<TARGET_FILE:test_${name}>
           ${ARG_FILTER})
  set_tests_properties(web.${name} PROPERTIES LABELS web WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

quorvane_web_test(base LIBS quorvane_base)
# Node's file layer makes no FIFOs, this build has no threads to race, and
# there are no other processes whose temporaries could be stale.
quorvane_web_test(platform LIBS quorvane_platform quorvane_psf FILTER
  --gtest_filter=-Files.NothingButRegularFilesIsReadWrittenOrReplaced:Files.RacingCreatorsNeverShareAName:Files.StaleTemporariesOfDeadWritersAreRemoved)
target_compile_definitions(test_platform PRIVATE QUORVANE_FONT_DIR="${QUORVANE_FONT_DIR}")
quorvane_web_test(noise LIBS quorvane_noise)
# No threads to intern at once.
quorvane_web_test(world LIBS quorvane_world FILTER --gtest_filter=-Name.ThreadsInterningAtOnceShareOneText)
# WebAssembly memory is not paged in on first touch, so a reserved store is
# resident at once; with no threads no planet map is built ahead.
quorvane_web_test(gen LIBS quorvane_gen FILTER
  --gtest_filter=-TileStore.StartUpPlanetStoreIsNotResident:PlanetPrebuild.*:ThreadedPlanetMapCompletion.TakesOverABuildStartedAheadAtAnyMoment)
quorvane_web_test(fx LIBS quorvane_fx)
# With no threads a shot is written at once, so none is ever left waiting,
# and no thread can end the game while a shot is held.
quorvane_web_test(ui LIBS quorvane_app FILTER
  --gtest_filter=-ScreenshotInDirectory.AShotBeyondTheEighthWaitingIsRefused:ScreenshotInDirectory.ShotsOutlastingTheEndAreBoundedOrSaidAndFinished)
