# Shared build rules: every library and test of the tree goes through these,
# so flags stay the same everywhere.

# The simulation must give bit-identical results on every x86-64 machine.
set(ZVK_DETERMINISM_FLAGS -ffp-contract=off -fno-fast-math)
# Warnings stop the build only with ZVK_WERROR (CI): a newer compiler's new
# warning must not stop a user's build.
set(ZVK_WARNING_FLAGS -Wall -Wextra)
if(ZVK_WERROR)
  list(APPEND ZVK_WARNING_FLAGS -Werror)
  # g++ 12 at -O3 warns of overlapping copies inside std::string's own
  # operator+ (a known false positive of its -Wrestrict); keep it a warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND ZVK_WARNING_FLAGS -Wno-error=restrict)
  endif()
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

# Precompiled headers (ZVK_PCH, for CI's cold builds): about a third of a
# translation unit's time goes to the standard library, tl::expected, fmt
# and GoogleTest. Two targets precompile them, one with the libraries' flags
# and one with the test programs' (see zvk_test_flags), and every other
# target of the tree reuses one of the two: a header precompiled under other
# flags would be refused. <filesystem> stays out: it declares std::quoted,
# which would outbid a file's own quoted() by argument-dependent lookup.
# A precompiled header names its build folder inside it, so with ccache the
# objects that use it hit the cache of the same folder only; the option
# stays off where folders share one cache (the worktrees).
set(ZVK_PCH_HEADERS <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <unordered_map> <variant> <vector>
    <tl/expected.hpp> <fmt/format.h>)

# Called once, after the packages are found and before any target.
function(zvk_pch_targets)
  if(NOT ZVK_PCH)
    return()
  endif()
  # g++ takes a precompiled header only under the very flags it was made
  # with, and with ZVK_WERROR its -Winvalid-pch stops the build otherwise.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(STATUS "ZVK_PCH needs clang: headers are not precompiled")
    set(ZVK_PCH OFF PARENT_SCOPE)
    return()
  endif()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/zvk_pch.cpp" CONTENT "// Holds nothing: the precompiled headers' own target.\n")
  add_library(zvk_pch_library STATIC "${CMAKE_BINARY_DIR}/zvk_pch.cpp")
  target_link_libraries(zvk_pch_library PRIVATE fmt::fmt tl::expected)
  zvk_flags(zvk_pch_library)
  target_precompile_headers(zvk_pch_library PRIVATE ${ZVK_PCH_HEADERS})
  add_library(zvk_pch_test STATIC "${CMAKE_BINARY_DIR}/zvk_pch.cpp")
  target_link_libraries(zvk_pch_test PRIVATE fmt::fmt tl::expected GTest::gtest)
  zvk_test_flags(zvk_pch_test)
  target_precompile_headers(zvk_pch_test PRIVATE ${ZVK_PCH_HEADERS} <gtest/gtest.h>)
  foreach(target zvk_pch_library zvk_pch_test)
    # Built afresh in every folder: one restored from the cache would name
    # the folder it was built in. Without a time stamp it is the same from
    # one build to the next, so the objects that use it hit the cache.
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endforeach()
endfunction()

# zvk_pch(target library|test): the target reuses that kind's headers.
function(zvk_pch target kind)
  if(ZVK_PCH)
    target_precompile_headers(${target} REUSE_FROM zvk_pch_${kind})
  endif()
endfunction()

# The flags of a test program's own sources. The shared clang build compiles
# them unoptimised, in about half the time of the heavier ones; the libraries
# under test keep the build type's optimisation, where the tests spend their
# time. No fuzz target runs a test's own code, so it goes without libFuzzer's
# coverage counters and comparison hooks (a further quarter of its time);
# the sanitizers stay.
function(zvk_test_flags target)
  zvk_flags(${target})
  if(ZVK_FUZZ)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# zvk_optimised_test_sources(file ...): test sources that keep the build
# type's optimisation where zvk_test_flags turns it off, because they spend
# their time in the libraries' inline code; they take no precompiled header
# (the test programs' is unoptimised).
function(zvk_optimised_test_sources)
  if(ZVK_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
      COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O2>;$<$<CONFIG:Release>:-O3>")
  endif()
endfunction()

# Unity builds (ZVK_UNITY, for CI's cold builds): the libraries named here
# compile eight sources a unit, which takes a quarter to a half off
# their build. Their sources share each unit's scope, so in these libraries a
# name private to a source (its anonymous namespace, a static, a `using
# namespace`) must not repeat a name of another source of the same library
# or of a header that another source includes. The others still hold such
# repeats or change daily; a library joins once -DZVK_UNITY=ON builds it.
# (The test helpers of testing/ gained nothing so.)
set(ZVK_UNITY_LIBRARIES audio audio_fake gui ron semver zvk_anim zvk_audio zvk_core zvk_formats zvk_frontend
    zvk_game zvk_net zvk_packs zvk_settings zvk_sim zvk_store zvk_video)

# zvk_library(name SOURCES a.cpp ... DEPS lib ... [PRIVATE_DEPS lib ...])
# The include root is the folder above the library, so "zvk_core/result.hpp".
function(zvk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  get_filename_component(root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zvk_flags(${name})
  zvk_pch(${name} library)
  if(ZVK_UNITY AND name IN_LIST ZVK_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# zvk_test(name SOURCES a_test.cpp ... DEPS lib ... [GAME_DATA]): one GoogleTest
# program, registered with CTest test by test so that ctest -j spreads them.
function(zvk_test name)
  cmake_parse_arguments(ARG "GAME_DATA" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  zvk_test_flags(${name})
  zvk_pch(${name} test)
  set(game_data)
  if(ARG_GAME_DATA)
    set(game_data GAME_DATA)
  endif()
  zvk_discover_tests(${name} ${game_data}
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()

# Where a test run writes the synthetic game data once (the zvk_game_data
# fixture), for the test programs that would each write it again.
set(ZVK_GAME_DATA_CACHE "${CMAKE_BINARY_DIR}/game_data_cache")

# zvk_discover_tests(target [GAME_DATA] [TEST_PREFIX p] [ENVIRONMENT v=x ...]):
# the program's tests registered with CTest one by one. Those that drive a
# window on the one X display or a virtual pad that every process sees
# (named *Window* or *Pad*) hold one lock, so that none of them runs beside
# another and takes its focus, keys or pads. GAME_DATA: the tests copy the
# run's one synthetic game data instead of writing it each.
function(zvk_discover_tests target)
  cmake_parse_arguments(ARG "GAME_DATA" "TEST_PREFIX" "ENVIRONMENT" ${ARGN})
  set(shared "*Window*:*Pad*")
  set(game_data)
  if(ARG_GAME_DATA)
    set(game_data FIXTURES_REQUIRED zvk_game_data
      ENVIRONMENT_MODIFICATION "ZVK_GAME_DATA_CACHE=set:${ZVK_GAME_DATA_CACHE}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_FILTER "-${shared}"
    PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}" ${game_data})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_FILTER "${shared}"
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK session_devices ENVIRONMENT "${ARG_ENVIRONMENT}" ${game_data})
endfunction()

include(GoogleTest)
