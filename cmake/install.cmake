# Where an installed launcher keeps its parts (prefix/...):
#   bin/korvapp, bin/korvadmin                  the programs
#   LIBDIR/korvalin/                            the launcher's own shared libraries
#   LIBDIR/korvalin/modules/                    the ten feature modules
#   share/korvalin/resources, share/korvalin/demo
#   share/applications/korvalin.desktop, share/icons/hicolor/scalable/apps/korvalin.svg
# The programs find their libraries through a relative run path, so the tree
# works wherever it is put (a package, a --prefix, a DESTDIR).
# The folders themselves are set in install_dirs.cmake, before the sources.
get_property(korv_feature_targets GLOBAL PROPERTY KORV_FEATURE_TARGETS)

set_target_properties(korvapp korvadmin PROPERTIES INSTALL_RPATH "$ORIGIN/${KORV_BIN_TO_PRIVATE_LIBDIR}")
set_target_properties(korv_platform qddf qdsub1 PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${korv_feature_targets} PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS korvapp korvadmin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT launcher)
install(TARGETS korv_platform qddf qdsub1
  LIBRARY DESTINATION ${KORV_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT launcher)
install(TARGETS ${korv_feature_targets} LIBRARY DESTINATION ${KORV_INSTALL_MODULES_DIR} COMPONENT launcher)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${KORV_INSTALL_DATADIR}/resources COMPONENT launcher)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/demo/ DESTINATION ${KORV_INSTALL_DATADIR}/demo COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvalin.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/Korvalin.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME korvalin.svg COMPONENT launcher)

include(${CMAKE_CURRENT_LIST_DIR}/module_sdk.cmake)

# cpack: a Debian package of the installed tree.
set(CPACK_PACKAGE_NAME korvalin)
set(CPACK_PACKAGE_VENDOR "Vrim Software")
set(CPACK_PACKAGE_CONTACT "Vrim Software <support@vrim-software.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korvalin launcher: log-in, main window and application modules")
set(CPACK_PACKAGE_DESCRIPTION
  "The launcher of the Korvalin customer-relationship, sales and marketing
application: it logs the user in, loads the application modules, builds the
main window's menus from the database and runs command-line jobs for other
programs. Includes korvadmin, which makes installations and manages users.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the SVG image plugin (every icon is SVG) at run time, where the
# library scan cannot see it; opening documents and web addresses goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
# The private libraries are found through the run path, not the linker's cache.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/lib)
include(CPack)
