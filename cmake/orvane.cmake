# orvane_library(NAME [DEPS lib...] [PUBLIC_LIBS lib...])
#
# Builds the static library NAME from every .cpp below ${CMAKE_CURRENT_SOURCE_DIR}. Headers are included as
# "NAME/sub/file.h". Each library gets an include root of its own in the build tree holding only a link to its
# own folder; it sees the include roots of the libraries it links, and nothing else, so a lower layer cannot
# include a higher one.
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  add_library(${name} STATIC ${srcs})
  # The sanitizer build compiles the code under test at -O1, as the sanitizers' own guides advise (about a third
  # quicker to build than -O2), except the platform layer, whose software device draws the pixels that most tests
  # spend their time on.
  if(ORVANE_SANITIZE AND NOT name STREQUAL "platform")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  # The sanitizer build also compiles eight files at a time as one (a unity build): the headers they share are
  # read and their inline code instrumented once, not eight times. A name that two files of such a library keep
  # to themselves must therefore differ between them. Every other build compiles file by file.
  if(ORVANE_SANITIZE)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
endfunction()

# The headers nearly every test file includes (GoogleTest and the standard library's common ones).
set(ORVANE_TEST_PRECOMPILED_HEADERS
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <sstream> <string> <thread> <vector>)

# Test folders whose own code computes or compares pictures pixel by pixel.
set(ORVANE_TEST_PIXEL_FOLDERS platform platform_allocations graphics2d graphics3d transitions)

# orvane_test_folder(FOLDER LIBS...)
#
# One GoogleTest program per tested folder, from every .cpp in tests/FOLDER, registered with CTest.
function(orvane_test_folder folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target test_${folder})
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gmock GTest::gtest_main)
  # The tests' own code is checks and fixtures, not the code under test: compiled without optimisation (a third of
  # the time of -O2), or at -O1 where the test code itself walks pictures pixel by pixel, with the headers every
  # test file includes precompiled once a program.
  if(folder IN_LIST ORVANE_TEST_PIXEL_FOLDERS)
    target_compile_options(${target} PRIVATE -O1)
  else()
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # Not with clang: its compiles go through the literal launcher (cmake/clang-cp932.py), which compiles each
  # source from its preprocessed text, so a precompiled header would save nothing there.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${ORVANE_TEST_PRECOMPILED_HEADERS})
  endif()
  # Six test files compile as one (a unity build), sharing the parse and the instrumented inline code of the
  # fixtures and headers they have in common: about half the build time of the tests. A helper or constant that
  # two test files of a program keep to themselves must therefore be named differently in each.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # Fixture files are found from the source tree, whatever path the compiler was given.
  target_compile_definitions(${target} PRIVATE ORVANE_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Every run, the discovery included, goes through the test environment script (SDL's dummy drivers and the
  # sanitizer options, each unless set).
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/test-env.sh)
  if(folder STREQUAL "game")
    # The game program's tests each run the built game (or the test program as the game) in a child process for
    # many seconds, mostly waiting on frames: one CTest test each, so that they run side by side. Each run has
    # folders of its own (user data, runtime folder with the single-instance locks), so runs do not meet.
    # The whole game played from the first start to an ending takes several minutes on a loaded machine.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-WholeGameProgram.*" PROPERTIES TIMEOUT 600
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "WholeGameProgram.*" PROPERTIES TIMEOUT 1200
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    return()
  endif()
  # The other programs: one CTest test a suite (see gtest_suites.cmake), listed when the program is built.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}>
                             -D RUNNER=${CMAKE_SOURCE_DIR}/tests/support/test-env.sh -D OUT=${suites_file}
                             -D PREFIX=${folder}. -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=600
                             -P ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake
                     BYPRODUCTS ${suites_file} VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${suites_file}\")\n  include(\"${suites_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  # A second pass: the whole program in one process, its tests in a random order, so that a test depending on
  # what ran before it fails. The program prints the seed first; --gtest_random_seed=SEED repeats the order.
  add_test(NAME ${target}.shuffled
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/test-env.sh $<TARGET_FILE:${target}> --gtest_shuffle
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target}.shuffled PROPERTIES TIMEOUT 900)
endfunction()
