# morvelan_test(NAME SOURCES ... LIBS ... [M32])
# One GoogleTest program, registered with CTest as one test. M32 marks the
# suites that the 32-bit job runs under qemu (label "m32"); when cross
# compiling, CTest runs every test through CMAKE_CROSSCOMPILING_EMULATOR.
function(morvelan_test name)
  cmake_parse_arguments(T "M32" "" "SOURCES;LIBS" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT T_M32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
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
