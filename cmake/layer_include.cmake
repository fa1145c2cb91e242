# Each layer's target compiles against an include folder of its own, holding
# only its own folders of src/ (as symbolic links, so a header is still
# spelled "menu/menu_manager.h"). A target therefore sees a layer's headers
# only when it links that layer's target, and an include up a layer
# (tools/layers.txt) fails to compile as well as failing the Layers test.
#
#   korv_layer_include(TARGET FOLDER...)
#
# FOLDERs are named as in tools/layers.txt: under src/, and tools/ as it is.
#
# The folders are made at configure time in build/include/TARGET. The
# installed SDK copies its headers itself (module_sdk.cmake).
set(KORV_LAYER_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

function(korv_layer_include target)
  set(root ${KORV_LAYER_INCLUDE_ROOT}/${target})
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      if(folder STREQUAL "tools")
        set(source ${CMAKE_SOURCE_DIR}/tools)
      else()
        set(source ${CMAKE_SOURCE_DIR}/src/${folder})
      endif()
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
