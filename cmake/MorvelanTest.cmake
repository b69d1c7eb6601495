# morvelan_links_d3d9(OUT ITEM...)
# OUT is TRUE when the link items, or what they link in turn, include the
# Direct3D 9 stand-in (target d3d9).
function(morvelan_links_d3d9 out)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "d3d9")
      set(${out} TRUE PARENT_SCOPE)
      return()
    elseif(TARGET "${item}" AND NOT "${item}" IN_LIST seen)
      list(APPEND seen "${item}")
      get_target_property(own ${item} LINK_LIBRARIES)
      get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
      list(APPEND pending ${own} ${interface})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# morvelan_test(NAME SOURCES ... LIBS ... [M32])
# One GoogleTest program, registered with CTest as one test. M32 marks the
# suites that the 32-bit job runs under qemu (label "m32"); when cross
# compiling, CTest runs every test through CMAKE_CROSSCOMPILING_EMULATOR.
# A program that links the Direct3D 9 stand-in gets the main of
# tests/support/d3d9_test_main.cpp, which fails a test that leaves the
# stand-in's list of unsupported states non-empty; the others GoogleTest's.
function(morvelan_test name)
  cmake_parse_arguments(T "M32" "" "SOURCES;LIBS" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT T_M32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  morvelan_links_d3d9(links_d3d9 ${T_LIBS})
  if(links_d3d9)
    set(test_main d3d9_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest ${test_main})
  target_compile_definitions(${name} PRIVATE
      MORVELAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      MORVELAN_CORPUS_DIR="${MORVELAN_SHARED_DIR}/corpus")
  add_test(NAME ${name} COMMAND ${name})
  if(T_M32)
    set_tests_properties(${name} PROPERTIES LABELS m32)
  endif()
endfunction()

# morvelan_bench(NAME SOURCES ... LIBS ...)
function(morvelan_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
      MORVELAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      MORVELAN_CORPUS_DIR="${MORVELAN_SHARED_DIR}/corpus")
endfunction()
