# Debian packages the game needs, sourced by scripts/play and scripts/test.
build_packages="g++ cmake make pkg-config libx11-dev libxext-dev libxrender-dev zlib1g-dev console-data"
test_packages="libgtest-dev libbenchmark-dev libpng-dev libxfixes-dev xvfb xdotool openbox xclip xsel x11-utils x11-apps desktop-file-utils clang libclang-rt-14-dev groff-base man-db"

# Prints the packages of the list that are not installed.
missing_packages() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || printf '%s ' "$p"
  done
}

# Installs the missing packages when run as root; otherwise prints the one
# command that would and fails.
ensure_packages() {
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    return 1
  fi
  apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
}
# The browser build and its tests (scripts/web, the web stage of scripts/test).
web_packages="emscripten nodejs python3 zlib1g-dev libgtest-dev console-data"
web_test_packages="chromium chromium-driver python3-selenium python3-numpy"
# Building the Debian package (scripts/package) and checking it (the package
# stage of scripts/test).
package_packages="dpkg-dev debhelper"
package_test_packages="lintian groff-base man-db appstream desktop-file-utils"
