include(GoogleTest)

# One CTest test per program instead of one per case: for the sanitizer job,
# where starting an instrumented process for each of ~1,300 cases costs more
# than the cases themselves (the test job counts the cases).
option(MORVELAN_TEST_PROGRAMS "Register each test program as one CTest test" OFF)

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

# morvelan_test(NAME SOURCES ... LIBS ... [M32] [SLOW] [PYTHON_MODULES module...])
# One GoogleTest program; CTest sees each of its cases as a test of its own,
# named "NAME.Suite.Case" and listed when CTest starts (not at build time, so
# the qemu and sanitizer builds pay for listing only when they test). A case
# that calls GTEST_SKIP() counts as not run. M32 marks the suites that the
# 32-bit job runs under qemu (label "m32"); when cross compiling, CTest lists
# and runs every case through CMAKE_CROSSCOMPILING_EMULATOR. SLOW labels a
# program whose cases take over a second each ("slow"). PYTHON_MODULES: the
# program runs Python with these modules; MORVELAN_TEST_PYTHON is the
# interpreter that has them, or "" (the cases that need it skip).
# A program that links the Direct3D 9 stand-in gets the main of
# tests/support/d3d9_test_main.cpp, which fails a test that leaves the
# stand-in's list of unsupported states non-empty; the others GoogleTest's.
function(morvelan_test name)
  cmake_parse_arguments(T "M32;SLOW" "" "SOURCES;LIBS;PYTHON_MODULES" ${ARGN})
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
  if(T_PYTHON_MODULES)
    morvelan_find_python(python MODULES ${T_PYTHON_MODULES})
    target_compile_definitions(${name} PRIVATE MORVELAN_TEST_PYTHON="${python}")
  endif()
  set(labels "")
  if(T_M32)
    list(APPEND labels m32)
  endif()
  if(T_SLOW)
    list(APPEND labels slow)
  endif()
  # Slow programs start first, so that the other core works through the
  # rest meanwhile.
  set(cost 1)
  if(T_SLOW)
    set(cost 1000)
  endif()
  if(MORVELAN_TEST_PROGRAMS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" COST ${cost})
  else()
    gtest_discover_tests(${name}
        TEST_PREFIX "${name}."
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS "${labels}" COST ${cost})
  endif()
endfunction()

# morvelan_find_python(VAR MODULES module...): sets VAR to the first Python 3
# interpreter that imports every module (the one CMake found, then each
# python3 on the PATH, then /usr/bin/python3), or to "" when none does. The
# first one on the PATH may be a private installation without them.
function(morvelan_find_python var)
  cmake_parse_arguments(P "" "" "MODULES" ${ARGN})
  string(REPLACE ";" "_" key "${P_MODULES}")
  set(cacheName "MORVELAN_PYTHON_WITH_${key}")
  if(${cacheName})
    set(${var} "${${cacheName}}" PARENT_SCOPE)
    return()
  endif()
  set(candidates "")
  if(Python3_EXECUTABLE)
    list(APPEND candidates "${Python3_EXECUTABLE}")
  endif()
  string(REPLACE ":" ";" pathDirs "$ENV{PATH}")
  foreach(dir ${pathDirs})
    list(APPEND candidates "${dir}/python3")
  endforeach()
  list(APPEND candidates /usr/bin/python3 /usr/local/bin/python3)
  string(REPLACE ";" ", " imports "${P_MODULES}")
  set(found "")
  foreach(candidate ${candidates})
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      execute_process(COMMAND "${candidate}" -c "import ${imports}"
          RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
      if(result EQUAL 0)
        set(found "${candidate}")
        break()
      endif()
    endif()
  endforeach()
  if(found)
    set(${cacheName} "${found}" CACHE FILEPATH "A Python 3 that imports ${imports}")
    message(STATUS "Python with ${imports}: ${found}")
  else()
    message(STATUS "Python with ${imports}: none (the tests that need it are skipped)")
  endif()
  set(${var} "${found}" PARENT_SCOPE)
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

# The interpreter of the Python-driven tests (find_package(Python3) takes
# Python3_EXECUTABLE when it is set): one that imports what they use, Pillow
# for the comparisons with an outside decoder, rather than whichever python3
# comes first on the PATH.
if(MORVELAN_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT Python3_EXECUTABLE)
  morvelan_find_python(testPython MODULES PIL)
  if(testPython)
    set(Python3_EXECUTABLE "${testPython}" CACHE FILEPATH "The Python 3 the tests run")
  endif()
endif()
