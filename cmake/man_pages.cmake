# The manual pages korvadmin(1) and korvapp(1), made at build time from each
# program's own --help text (help_to_man.cmake), so they say what --help
# says, and installed with the launcher, compressed as the Debian package
# wants them.
find_program(KORV_GZIP gzip)
set(KORV_MAN_DIR ${CMAKE_BINARY_DIR}/man)

function(korv_man_page target summary)
  set(page ${KORV_MAN_DIR}/${target}.1)
  set(outputs ${page})
  set(commands COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
    "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page}
    -P ${CMAKE_SOURCE_DIR}/cmake/help_to_man.cmake)
  set(installed ${page})
  if(KORV_GZIP)
    list(APPEND outputs ${page}.gz)
    list(APPEND commands COMMAND ${KORV_GZIP} -9nkf ${page})
    set(installed ${page}.gz)
  endif()
  add_custom_command(OUTPUT ${outputs} ${commands}
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/help_to_man.cmake
    COMMENT "Making the manual page ${target}(1) from ${target} --help")
  add_custom_target(${target}_man ALL DEPENDS ${outputs})
  install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT launcher)
endfunction()

file(MAKE_DIRECTORY ${KORV_MAN_DIR})
korv_man_page(korvadmin "create and look after a Korvalin installation")
korv_man_page(korvapp "the Korvalin launcher: log-in, main window and application modules")
