# Shared build helpers: warnings for our own code, FLTK, and test registration.

# Strict warnings, as errors, on a target of ours (never on generated sources).
# GCC before 13 reports a false -Wrestrict inside std::string's operator+
# at -O3 (for example on "v" + std::to_string(i)); the warning is off there
# rather than the expressions bent around it.
function(quillet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Werror
                         $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# FLTK with its Forms layer, as an imported target.
find_program(FLTK_CONFIG fltk-config REQUIRED)
execute_process(COMMAND ${FLTK_CONFIG} --use-forms --cxxflags
                OUTPUT_VARIABLE _fltk_cxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${FLTK_CONFIG} --use-forms --ldflags
                OUTPUT_VARIABLE _fltk_ld OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_fltk_cxx UNIX_COMMAND "${_fltk_cxx}")
separate_arguments(_fltk_ld UNIX_COMMAND "${_fltk_ld}")
set(_fltk_inc "")
set(_fltk_defs "")
foreach(f IN LISTS _fltk_cxx)
  if(f MATCHES "^-I(.*)")
    list(APPEND _fltk_inc "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^-D(.*)")
    list(APPEND _fltk_defs "${CMAKE_MATCH_1}")
  endif()
endforeach()
add_library(fltk_forms_iface INTERFACE)
target_include_directories(fltk_forms_iface SYSTEM INTERFACE ${_fltk_inc} /usr/include)
target_compile_definitions(fltk_forms_iface INTERFACE ${_fltk_defs})
target_link_libraries(fltk_forms_iface INTERFACE ${_fltk_ld})
add_library(quillet::fltk ALIAS fltk_forms_iface)

# The programs' memory allocator: jemalloc with huge pages (see
# app/allocator_settings.cpp). The sanitizer and fuzz builds keep their own.
find_package(PkgConfig REQUIRED)
if(NOT QUILLET_SANITIZE AND NOT QUILLET_FUZZ)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()
function(quillet_allocator target)
  if(TARGET PkgConfig::JEMALLOC)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/allocator_settings.cpp)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()

# Display wrapper for tests that open windows: a private virtual X server per test.
set(QUILLET_XVFB xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

find_package(GTest REQUIRED)
include(GoogleTest)

# A test's TIMEOUT guards against a hang, it never measures speed: each is
# set for the optimised build and multiplied by this factor, 5 by default in
# the sanitizer build (unoptimised, every access checked), so that a machine
# busy with other work still passes with room to spare. Raise it on a slow
# machine: -DQUILLET_TEST_TIME_FACTOR=N.
if(QUILLET_SANITIZE)
  set(_time_factor 5)
else()
  set(_time_factor 1)
endif()
set(QUILLET_TEST_TIME_FACTOR ${_time_factor} CACHE STRING "Factor on every test's time bound")
# Sets VAR to SECONDS times the factor, the TIMEOUT to give a test.
function(quillet_timeout var seconds)
  math(EXPR scaled "${seconds} * ${QUILLET_TEST_TIME_FACTOR}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# A GoogleTest program of ours, each test registered with CTest.
#   quillet_test(NAME SOURCES a.cpp b.cpp LIBS bdd util)
function(quillet_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  quillet_warnings(${name})
  quillet_timeout(timeout 300)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout})
endfunction()

# A GoogleTest program that opens windows: run whole under a private Xvfb.
function(quillet_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  quillet_warnings(${name})
  add_test(NAME ${name} COMMAND ${QUILLET_XVFB} $<TARGET_FILE:${name}>)
  quillet_timeout(timeout 300)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()

# An end-to-end shell script run under a private Xvfb, with the built
# programs passed as environment variables (QUILLET, QUILLET_PEER, ...).
# SHARED_BLOCK: the script creates or attaches the shared block, whose name
# is the machine's; it runs with a /dev/shm of its own, or is skipped where
# none can be made (tests/app/e2e/private_shm.sh).
function(quillet_e2e_test name script)
  cmake_parse_arguments(T "SHARED_BLOCK" "" "" ${ARGN})
  set(command ${QUILLET_XVFB} bash ${script})
  if(T_SHARED_BLOCK)
    set(command bash ${PROJECT_SOURCE_DIR}/tests/app/e2e/private_shm.sh ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  quillet_timeout(timeout 600)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} SKIP_RETURN_CODE 77
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;QUILLET_SOURCE=${PROJECT_SOURCE_DIR};QUILLET_BIN=${PROJECT_BINARY_DIR}/app")
endfunction()

# The shared benchmark circuits live beside the project (../shared/bench/blif),
# never inside it; QUILLET_SHARED_BENCH_DIR points elsewhere. Without them
# a configuration with tests or benchmarks stops, unless
# QUILLET_WITHOUT_BENCH_CIRCUITS says that fewer tests are wanted: a clone
# without the folder never runs fewer tests unnoticed. A build without
# either (an install) needs none.
option(QUILLET_WITHOUT_BENCH_CIRCUITS "Build and test without the shared benchmark circuits" OFF)
set(QUILLET_SHARED_BENCH_DIR "" CACHE PATH "Folder of the shared benchmark .blif circuits")
if(NOT QUILLET_SHARED_BENCH_DIR AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/../shared/bench/blif)
  get_filename_component(QUILLET_SHARED_BENCH_DIR ${PROJECT_SOURCE_DIR}/../shared/bench/blif ABSOLUTE)
endif()
if(QUILLET_WITHOUT_BENCH_CIRCUITS)
  # A folder that does not exist: the tests that read the circuits find none.
  set(QUILLET_SHARED_BENCH_DIR ${PROJECT_BINARY_DIR}/no-benchmark-circuits)
  message(WARNING "Configured without the benchmark circuits (QUILLET_WITHOUT_BENCH_CIRCUITS). Skipped:\n"
    "  - the whole-file reader tests of the benchmark circuits (blif_files_tests on the examples only,\n"
    "    blif_big_files_tests empty);\n"
    "  - the automaton tests on real circuits (automaton_circuits_tests);\n"
    "  - the benchmark circuits in the Icarus differential test and in import_abc_roundtrip;\n"
    "  - the benchmarks on real circuits in bench/.")
elseif(NOT IS_DIRECTORY "${QUILLET_SHARED_BENCH_DIR}" AND NOT QUILLET_TESTS AND NOT QUILLET_BENCH)
  message(STATUS "Benchmark circuits: not needed without tests and benchmarks")
elseif(NOT IS_DIRECTORY "${QUILLET_SHARED_BENCH_DIR}")
  if(QUILLET_SHARED_BENCH_DIR)
    set(_bench_looked ${QUILLET_SHARED_BENCH_DIR})
  else()
    set(_bench_looked ${PROJECT_SOURCE_DIR}/../shared/bench/blif)
  endif()
  message(FATAL_ERROR "The benchmark circuits were not found (looked in "
    "${_bench_looked}). Set QUILLET_SHARED_BENCH_DIR to their folder, "
    "or configure with -DQUILLET_WITHOUT_BENCH_CIRCUITS=ON to build and test without them.")
else()
  message(STATUS "Benchmark circuits: ${QUILLET_SHARED_BENCH_DIR}")
endif()
