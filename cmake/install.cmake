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
set_target_properties(korv_platform qddf qddf_postgresql qdsub1 PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${korv_feature_targets} PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS korvapp korvadmin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT launcher)
install(TARGETS korv_platform qddf qddf_postgresql qdsub1
  LIBRARY DESTINATION ${KORV_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT launcher)
install(TARGETS ${korv_feature_targets} LIBRARY DESTINATION ${KORV_INSTALL_MODULES_DIR} COMPONENT launcher)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${KORV_INSTALL_DATADIR}/resources COMPONENT launcher)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/demo/ DESTINATION ${KORV_INSTALL_DATADIR}/demo COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvalin.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/Korvalin.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME korvalin.svg COMPONENT launcher)

include(${CMAKE_CURRENT_LIST_DIR}/module_sdk.cmake)

# cpack: two Debian packages of the installed tree, one a component:
#   korvalin      the launcher (component "launcher")
#   korvalin-dev  the module SDK (component "dev", see module_sdk.cmake)
# Each carries its copyright file (machine-readable format) and changelog in
# share/doc/<package>.
foreach(korv_package_component launcher dev)
  if(korv_package_component STREQUAL "launcher")
    set(korv_doc_package korvalin)
  else()
    set(korv_doc_package korvalin-dev)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${korv_doc_package} COMPONENT ${korv_package_component})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${korv_doc_package} COMPONENT ${korv_package_component})
endforeach()
# Debian wants the changelog compressed the same way on every build.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package changelog")
add_custom_target(korv_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.vrimsoftware.korvalin.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT launcher)

set(CPACK_PACKAGE_NAME korvalin)
set(CPACK_PACKAGE_VENDOR "Vrim Software")
set(CPACK_PACKAGE_CONTACT "Vrim Software <support@vrim-software.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL launcher dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vrim-software.example/korvalin")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_LAUNCHER_PACKAGE_NAME korvalin)
set(CPACK_COMPONENT_LAUNCHER_DESCRIPTION
  "log-in, main window and modules of the Korvalin CRM application
The launcher of the Korvalin customer-relationship, sales and marketing
application: it logs the user in, loads the application modules, builds the
main window's menus from the database and runs command-line jobs for other
programs. Includes korvadmin, which makes installations and manages users.")
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_SHLIBDEPS ON)
# Qt loads the SVG image plugin (every icon is SVG) at run time, where the
# library scan cannot see it; opening documents and web addresses goes through xdg-open.
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_DEPENDS "libqt6svg6, xdg-utils")
# Qt's own texts (the buttons of message boxes) in the user's language.
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-translations-l10n")
# The private libraries are found through the run path, not the linker's cache.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME korvalin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "module SDK for building application modules of Korvalin
The headers, the CMake package KorvalinModule (find_package(KorvalinModule)
and korvalin_add_module) and the launcher's stand-in procedures, to build an
application module apart from the launcher against the installed korvalin.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "korvalin (= ${PROJECT_VERSION}), cmake (>= 3.22), g++ (>= 4:12)")
include(CPack)
