# The Debian package that scripts/package builds with CPack. Debian keeps
# games apart: the launcher in /usr/games (on every user's PATH) and the
# default settings in /usr/share/games/quorvane; the program stays in
# /usr/libexec/quorvane, where FHS 3.0 puts programs that others start. The
# copyright and changelog go where dpkg and lintian look for them;
# dpkg-shlibdeps computes the libraries' dependencies.
set(QUORVANE_LAUNCHER_DIR games)
set(QUORVANE_SETTINGS_DIR ${CMAKE_INSTALL_DATADIR}/games/quorvane)
# Whatever the umask of the machine that builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
                   COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
                   DEPENDS debian/changelog COMMENT "Compressing the changelog")
add_custom_target(quorvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES debian/quorvane.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quorvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@users.noreply.c-seed-9b5d5405.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "procedural space exploration game drawn in characters")
set(CPACK_PACKAGE_DESCRIPTION
    "A single-player space exploration game for X11. One window shows everything
as coloured code page 437 characters: a map of the galaxy, inter-stellar
space, star systems, planets seen from orbit, planet maps, and landing areas
where the pilot walks and builds. The universe is computed from fixed seeds,
so every place looks the same on every visit and on every machine.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # quorvane_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The characters are read at run time from these packages' console fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data, console-setup-linux")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_strip.cmake)
set(CPACK_QUORVANE_STRIP ${CMAKE_STRIP})
set(CPACK_QUORVANE_PROGRAM ${CPACK_PACKAGING_INSTALL_PREFIX}/${QUORVANE_PROGRAM_DIR}/quorvane)
include(CPack)
