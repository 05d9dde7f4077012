# Shared build rules: every library and test of the tree goes through these,
# so flags stay the same everywhere.

# The simulation must give bit-identical results on every x86-64 machine.
set(ZVK_DETERMINISM_FLAGS -ffp-contract=off -fno-fast-math)
set(ZVK_WARNING_FLAGS -Wall -Wextra -Werror)
# g++ 12 at -O3 warns of overlapping copies inside std::string's own
# operator+ (a known false positive of its -Wrestrict); keep it a warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZVK_WARNING_FLAGS -Wno-error=restrict)
endif()

add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

if(ZVK_FUZZ)
  # Every target is instrumented for libFuzzer and checked by the sanitizers,
  # so that one build can serve both the tests and the fuzz targets (CI).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZVK_TSAN)
  # Races between threads; the tests that start threads are the ones to run.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZVK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The sanitizers' reports need files, lines and functions only: line tables
# alone (after the build type's -g) compile about a fifth faster with g++
# and a tenth with clang than full debug information.
if(ZVK_TSAN OR ZVK_SANITIZE OR ZVK_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-g1)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-gline-tables-only)
  endif()
endif()

# lld links the large test programs in about half the time of ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZVK_HAVE_LLD)
if(ZVK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

function(zvk_flags target)
  target_compile_options(${target} PRIVATE ${ZVK_DETERMINISM_FLAGS} ${ZVK_WARNING_FLAGS})
endfunction()

# zvk_library(name SOURCES a.cpp ... DEPS lib ... [PRIVATE_DEPS lib ...])
# The include root is the folder above the library, so "zvk_core/result.hpp".
function(zvk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  get_filename_component(root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zvk_flags(${name})
endfunction()

# zvk_test(name SOURCES a_test.cpp ... DEPS lib ...): one GoogleTest program,
# registered with CTest test by test so that ctest -j spreads them.
function(zvk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  zvk_flags(${name})
  # The shared clang build compiles the test programs' own sources
  # unoptimised, in about half the time of the heavier ones; the libraries
  # under test keep the build type's optimisation, where the tests spend
  # their time.
  if(ZVK_FUZZ)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  zvk_discover_tests(${name}
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()

# zvk_discover_tests(target [TEST_PREFIX p] [ENVIRONMENT v=x ...]): the
# program's tests registered with CTest one by one. Those that drive a
# window on the one X display or a virtual pad that every process sees
# (named *Window* or *Pad*) hold one lock, so that none of them runs beside
# another and takes its focus, keys or pads.
function(zvk_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "ENVIRONMENT" ${ARGN})
  set(shared "*Window*:*Pad*")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_FILTER "-${shared}"
    PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_FILTER "${shared}"
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK session_devices ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

include(GoogleTest)
