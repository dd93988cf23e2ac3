# Native configuration: the portable libraries, the Linux hack and command (src/), GoogleTest suites, Google
# Benchmark, optional sanitizers.
option(LUMIFLARE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUMIFLARE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)

find_package(GTest REQUIRED)

# Shared helpers of the native tests (tests/native/support) link into every suite.
file(GLOB LUMIFLARE_NATIVE_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/support/*.cpp)
add_library(native_test_support STATIC ${LUMIFLARE_NATIVE_SUPPORT} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(native_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/native ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(native_test_support PUBLIC GTest::gtest GTest::gmock)

# The component each suite tests, which it links (and through it what that component links).
set(LUMIFLARE_NATIVE_SUITE_core lumiflare_core)
set(LUMIFLARE_NATIVE_SUITE_d3dx lumiflare_d3dx)
set(LUMIFLARE_NATIVE_SUITE_device lumiflare_device)
set(LUMIFLARE_NATIVE_SUITE_fireworks lumiflare_fireworks)
set(LUMIFLARE_NATIVE_SUITE_font lumiflare_core)
set(LUMIFLARE_NATIVE_SUITE_linux lumiflare_linux lumiflare_gl)
set(LUMIFLARE_NATIVE_SUITE_listing lumiflare_listing_files)  # the rule and the POSIX file code over it
set(LUMIFLARE_NATIVE_SUITE_posix_files lumiflare_posix_files)
set(LUMIFLARE_NATIVE_SUITE_scene lumiflare_scene)
set(LUMIFLARE_NATIVE_SUITE_shell lumiflare_shell)
set(LUMIFLARE_NATIVE_SUITE_water lumiflare_water)
set(LUMIFLARE_NATIVE_SUITE_wayland lumiflare_wayland_rules)
set(LUMIFLARE_NATIVE_SUITE_web lumiflare_page_options)

# One test executable per folder of tests/native (shell, fireworks, water, ...), one ctest test each. The folder of
# the same name in tests/portable holds tests that also run under Wine, and joins the suite.
lumiflare_suite_names(native LUMIFLARE_NATIVE_SUITE_NAMES)
foreach(suite ${LUMIFLARE_NATIVE_SUITE_NAMES})
  file(GLOB suite_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/${suite}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/portable/${suite}/*.cpp)
  if(NOT suite_sources)
    continue()
  endif()
  if(NOT DEFINED LUMIFLARE_NATIVE_SUITE_${suite})
    message(FATAL_ERROR "tests/native/${suite}: no component named for it in cmake/native-build.cmake")
  endif()
  add_executable(native_${suite}_tests ${suite_sources})
  target_link_libraries(native_${suite}_tests PRIVATE ${LUMIFLARE_NATIVE_SUITE_${suite}} native_test_support
                        GTest::gtest_main)
  add_test(NAME native.${suite} COMMAND native_${suite}_tests --gtest_brief=1)
  set_tests_properties(native.${suite} PROPERTIES LABELS native TIMEOUT 600
                       ENVIRONMENT "LUMIFLARE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()

# Benchmarks (not in the sanitizer build): every bench/*.cpp in one executable.
if(NOT LUMIFLARE_SANITIZE)
  find_package(benchmark REQUIRED)
  file(GLOB LUMIFLARE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  if(LUMIFLARE_BENCH_SOURCES)
    add_executable(lumiflare_bench ${LUMIFLARE_BENCH_SOURCES})
    target_link_libraries(lumiflare_bench PRIVATE lumiflare_fireworks lumiflare_water benchmark::benchmark
                          benchmark::benchmark_main)
  endif()
endif()

# Further native pieces (tools, fuzzers) add themselves with a fragment of their own.
file(GLOB LUMIFLARE_NATIVE_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/native/*.cmake)
foreach(fragment ${LUMIFLARE_NATIVE_FRAGMENTS})
  include(${fragment})
endforeach()
