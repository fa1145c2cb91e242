# The module SDK, installed for module authors (the "dev" component, the
# korvalin-dev Debian package): the headers a module is compiled against, the
# stand-in procedures' source, and a CMake package over the launcher's own
# shared libraries:
#
#   find_package(KorvalinModule 0.1 REQUIRED)
#   korvalin_add_module(QDTX SOURCES my_module.cpp [STANDIN])
#
#   include/korvalin/...                     modules/sdk, modules/qddf, platform/{core,runtime,classes}, platform/view/view.h
#   lib/cmake/KorvalinModule/                the package
#   share/korvalin/sdk/feature_module.cpp    the stand-in procedures (STANDIN)
# The libraries themselves (lib/korvalin/libkorv_platform.so, libqddf.so) are
# the launcher's, installed with it.
set(KORV_INSTALL_SDK_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/korvalin)
set(KORV_INSTALL_SDK_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KorvalinModule)
set(KORV_INSTALL_SDK_DATADIR ${KORV_INSTALL_DATADIR}/sdk)

foreach(folder modules/sdk modules/qddf platform/core platform/runtime platform/classes)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder}/ DESTINATION ${KORV_INSTALL_SDK_INCLUDEDIR}/${folder}
    COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/src/platform/view/view.h
  DESTINATION ${KORV_INSTALL_SDK_INCLUDEDIR}/platform/view COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/src/modules/features/feature_module.cpp
  DESTINATION ${KORV_INSTALL_SDK_DATADIR} COMPONENT dev)

# The interface version, read from the header so it is said in one place.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/modules/sdk/module_abi.h korv_abi_line
  REGEX "^#define KORV_MODULE_ABI_VERSION [0-9]+")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" KORV_MODULE_ABI_VERSION "${korv_abi_line}")

file(RELATIVE_PATH KORV_SDK_CMAKEDIR_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${KORV_INSTALL_SDK_CMAKEDIR} ${CMAKE_INSTALL_PREFIX})
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/sdk/KorvalinModuleConfig.cmake.in
  ${CMAKE_BINARY_DIR}/sdk/KorvalinModuleConfig.cmake
  INSTALL_DESTINATION ${KORV_INSTALL_SDK_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/KorvalinModuleConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/sdk/KorvalinModuleConfig.cmake
  ${CMAKE_BINARY_DIR}/sdk/KorvalinModuleConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/sdk/KorvalinModuleFunctions.cmake
  DESTINATION ${KORV_INSTALL_SDK_CMAKEDIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/docs/modules.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalin-dev COMPONENT dev)
