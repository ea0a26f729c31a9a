# What a package carries besides the program: the manual page compressed, the
# desktop entries (the settings dialog, and the screen-saver entry MATE's
# settings read), the icon as a picture and as SVG, the AppStream metadata,
# and, unless debhelper installs its own, the copyright file and change log.
# debian/ builds the Debian package from these install rules; `cpack -G DEB`
# makes a plainer one from the same rules, for the prefix /usr as well.

# The manual page carries the project's version; Debian keeps it compressed.
configure_file(${PROJECT_SOURCE_DIR}/docs/frima.6 ${PROJECT_BINARY_DIR}/frima.6 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT frima.6.gz changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc frima.6 > frima.6.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/debian/changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/frima.6 ${PROJECT_SOURCE_DIR}/debian/changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
add_custom_target(frima_documents ALL DEPENDS frima.6.gz changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/frima.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The desktop entry opens the configuration dialog; its icon is the saver's.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/frima.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/frima-screensaver.desktop RENAME frima.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${PROJECT_SOURCE_DIR}/docs/pictures/frima_icon.png RENAME frima.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/frima.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/frima.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
option(FRIMA_INSTALL_PACKAGE_DOCS "Install the copyright file and the change log (debhelper installs its own)" ON)
if(FRIMA_INSTALL_PACKAGE_DOCS)
    install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/frima)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME frima)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Windows 3.1 snow screen saver rebuilt for X11")
set(CPACK_PACKAGE_DESCRIPTION "White ice crystals fall on a black screen, drift, pile up along the bottom
edge and are cleared away by a snow plow now and then.  The program is a
16-bit Windows 3.1 screen saver running on a Windows layer of its own; it
blanks the X screen by itself or runs as an xscreensaver display mode, and
its configuration dialog sets the number of flakes and password protection.")
set(FRIMA_MAINTAINER "FRIMA maintainers <maintainers@users.noreply.c-seed-951b474d.example>"
    CACHE STRING "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT ${FRIMA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# A package installs into /usr whatever prefix the build tree was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
