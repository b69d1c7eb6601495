# The product's libraries, one per folder, each exporting only its own include
# root. Sources include headers by their path from the top of the tree
# ("pixel/row_codec.h"); the include root of a folder is a directory in the
# build tree holding a single symlink named after the folder, so a library
# sees exactly the folders of the libraries it links, and an include across a
# forbidden edge fails to compile.

# morvelan_include_root(TARGET FOLDER)
# Makes ${CMAKE_BINARY_DIR}/include-roots/FOLDER/FOLDER point at the source
# folder and exports its parent as TARGET's include directory (INTERFACE for
# an interface library, PUBLIC otherwise).
function(morvelan_include_root target folder)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${folder}")
  if(NOT EXISTS "${root}/${folder}")
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# morvelan_library(NAME [INTERFACE] [FOLDER folder] SOURCES ... USES ... [PRIVATE_USES ...])
# A static library (or, with INTERFACE, a header-only one) with the include
# root of FOLDER (default: the folder of the calling CMakeLists.txt). USES are
# the libraries whose headers its own headers include (linked PUBLIC);
# PRIVATE_USES those only its sources need.
function(morvelan_library name)
  cmake_parse_arguments(L "INTERFACE" "FOLDER" "SOURCES;USES;PRIVATE_USES" ${ARGN})
  if(NOT L_FOLDER)
    file(RELATIVE_PATH L_FOLDER "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(L_INTERFACE)
    add_library(${name} INTERFACE)
    if(L_USES)
      target_link_libraries(${name} INTERFACE ${L_USES})
    endif()
  else()
    add_library(${name} STATIC ${L_SOURCES})
    if(L_USES)
      target_link_libraries(${name} PUBLIC ${L_USES})
    endif()
    if(L_PRIVATE_USES)
      target_link_libraries(${name} PRIVATE ${L_PRIVATE_USES})
    endif()
  endif()
  morvelan_include_root(${name} ${L_FOLDER})
endfunction()
