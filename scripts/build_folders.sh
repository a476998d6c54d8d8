# The build folders of the scripts, each configured here and only here, with
# one set of options, so that no script reconfigures a folder another one
# uses with options of its own (a changed option rebuilds everything):
#   build       Release: the game, the pictures tool, the benchmarks
#               (scripts/play, tour, attack, pictures, bench)
#   build-test  optimised, with line tables: every test (scripts/test)
#   build-asan  the tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan  the tests under ThreadSanitizer
#   build-fuzz  the libFuzzer targets, built with clang (scripts/fuzz)
#   build-web   the browser build, with emcmake (scripts/web); its test
#               suites with QUORVANE_WEB_TESTS=ON
# Sourced by the scripts after they cd to the repository root:
#   configure_build FOLDER [CMAKE-OPTION...]
# The further options are for what only the caller knows (a source folder).

configure_build() {
  local folder=$1
  shift
  local -a configure=(cmake) options
  # Line tables are enough for readable reports and build much faster than
  # full debug information; the sanitized builds need no more than -O1.
  local -a sanitized=(-DCMAKE_BUILD_TYPE=Checked "-DCMAKE_CXX_FLAGS=-O1 -g1" -DQUORVANE_BENCH=OFF)
  case $folder in
    build) options=(-DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=ON) ;;
    build-test) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
    build-asan) options=("${sanitized[@]}" -DQUORVANE_SANITIZE=address,undefined) ;;
    build-tsan) options=("${sanitized[@]}" -DQUORVANE_SANITIZE=thread) ;;
    build-fuzz)
      configure=(env CXX=clang++ cmake)
      options=(-DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Checked
               "-DCMAKE_CXX_FLAGS=-O1 -g1") ;;
    build-web)
      configure=(emcmake cmake)
      options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
               -DQUORVANE_TESTS="${QUORVANE_WEB_TESTS:-OFF}") ;;
    *)
      echo "configure_build: no build folder named $folder" >&2
      return 1 ;;
  esac
  "${configure[@]}" -S . -B "$folder" "${options[@]}" "$@" >/dev/null
}
