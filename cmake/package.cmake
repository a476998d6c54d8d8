# The layout of the Debian package (debian/rules configures with
# QUORVANE_PACKAGE=ON). Debian keeps games apart: the launcher in /usr/games
# (on every user's PATH) and the default settings in /usr/share/games/quorvane;
# the program stays in /usr/libexec/quorvane, where FHS 3.0 puts programs that
# others start. debhelper adds the copyright, the changelog and the lintian
# overrides from debian/, strips the program and computes the dependencies.
set(QUORVANE_LAUNCHER_DIR games)
set(QUORVANE_SETTINGS_DIR ${CMAKE_INSTALL_DATADIR}/games/quorvane)
