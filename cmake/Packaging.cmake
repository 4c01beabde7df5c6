# The Debian package: `cpack -G DEB` in a configured build (scripts/package does it
# all). Its library dependencies come from dpkg-shlibdeps on the installed programs;
# only what no library link reveals is named here.
set(KESP_PACKAGE_NAME kesp-configurator)
set(KESP_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${KESP_PACKAGE_NAME})

# Debian wants a copyright file and a changelog with every package.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${KESP_DOC_DIR})
# The day only, so that configuring again does not remake the changelog and the package;
# SOURCE_DATE_EPOCH, when set, fixes it for a reproducible build.
string(TIMESTAMP KESP_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
set(KESP_PACKAGE_CONTACT "KESP Rovured configuration tool maintainers <kesp-configurator@example.org>")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
    VERBATIM)
add_custom_target(kesp-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${KESP_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KESP_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESP_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration assistant for the KESP Rovured M cellular router")
# CPack puts the summary first and indents this text, an empty line marking a paragraph.
set(CPACK_PACKAGE_DESCRIPTION "A desktop program for technicians: cable a PC to port 2 of a KESP Rovured M
router and briefly press its configuration button. The assistant hears the
router announce itself on the local IPv6 link, shows its configuration on
seven pages, writes back what changed, shows the live status and uploads
firmware. The user interface is German.

The package also holds kesp-cli, which does the same from a terminal, and
kesp-device-sim, a simulated router for trying the programs without one.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's platform plugins, which Qt's libraries only recommend; the
# German texts of Qt's own dialogs are welcome but not needed to run. The labels are
# set in DejaVu Sans Mono, which tells 0 from O; Symbola draws an emoji in a WiFi name.
if(KESP_QT_MAJOR STREQUAL "6")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-symbola")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n, fonts-symbola")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
