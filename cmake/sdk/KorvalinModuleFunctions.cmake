# korvalin_add_module(NAME SOURCES source... [STANDIN] [NO_INSTALL])
#
# Builds the application module NAME (upper case, as its exports are named:
# QDTX, QDR1, ...) as the shared library the launcher loads:
#  - the file name the loader looks for: libqdtx.so (lower case) on Linux,
#    libqdtx.dylib on macOS, QDTX.dll on Windows;
#  - KORV_MODULE_NAME defined as NAME, so the source writes
#    KORV_MODULE_DEFINE(KORV_MODULE_NAME), which makes the four exports and
#    NAME_ABI_VERSION returning the interface version of these headers;
#  - every symbol hidden but the four exports, so modules loaded side by side
#    never bind to each other's code;
#  - linked to the launcher's own korv_platform and qddf, never a copy, with a
#    run path that finds them from the modules folder;
#  - STANDIN: the launcher's stand-in procedures compiled in, as
#    korv::standin::Init/Kill/Entry (modules/sdk/standin.h), for the
#    procedures the module leaves to them;
#  - installed into KorvalinModule_INSTALL_MODULES_DIR unless NO_INSTALL.
# The target is named NAME in lower case.
function(korvalin_add_module name)
  cmake_parse_arguments(ARG "STANDIN;NO_INSTALL" "" "SOURCES" ${ARGN})
  if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$")
    message(FATAL_ERROR "korvalin_add_module: the module name \"${name}\" is not an upper-case C name (QDTX, QDR1, ...)")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "korvalin_add_module(${name}): no SOURCES")
  endif()
  string(TOLOWER ${name} target)
  add_library(${target} SHARED ${ARG_SOURCES})
  if(ARG_STANDIN)
    # The stand-in source, compiled as this module's: a small source of the
    # module's own includes it with the module's name set.
    set(standin "${CMAKE_CURRENT_BINARY_DIR}/${target}_standin.cpp")
    file(CONFIGURE OUTPUT "${standin}" CONTENT
"// The launcher's stand-in procedures, compiled as those of @name@ (made by korvalin_add_module).
#define KORV_FEATURE_MODULE @name@
#define KORV_FEATURE_STANDIN 1
#include \"${KorvalinModule_STANDIN_SOURCE}\"
" @ONLY)
    target_sources(${target} PRIVATE "${standin}")
  endif()
  target_link_libraries(${target} PRIVATE KorvalinModule::Module)
  target_compile_definitions(${target} PRIVATE KORV_MODULE_NAME=${name}
    KORV_MODULE_BUILT_FOR_ABI=${KorvalinModule_ABI_VERSION})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  else()
    set_target_properties(${target} PROPERTIES PREFIX "lib" OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/.."
    KORVALIN_MODULE_NAME ${name}
    KORVALIN_MODULE_ABI_VERSION ${KorvalinModule_ABI_VERSION})
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION "${KorvalinModule_INSTALL_MODULES_DIR}"
      RUNTIME DESTINATION "${KorvalinModule_INSTALL_MODULES_DIR}")
  endif()
endfunction()
