# Native configuration: the portable library, GoogleTest suites, Google Benchmark, optional sanitizers.
option(LUMIFLARE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUMIFLARE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

add_library(lumiflare_portable STATIC ${LUMIFLARE_PORTABLE_SOURCES})
target_include_directories(lumiflare_portable PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lumiflare_portable PUBLIC m)

find_package(GTest REQUIRED)

# Shared helpers of the native tests (tests/native/support) link into every suite.
file(GLOB LUMIFLARE_NATIVE_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/support/*.cpp)
add_library(native_test_support STATIC ${LUMIFLARE_NATIVE_SUPPORT} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(native_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/native ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(native_test_support PUBLIC lumiflare_portable GTest::gtest GTest::gmock)

# One test executable per folder of tests/native (shell, fireworks, water, ...), one ctest test each. The folder of
# the same name in tests/portable holds tests that also run under Wine, and joins the suite.
lumiflare_suite_names(native LUMIFLARE_NATIVE_SUITE_NAMES)
foreach(suite ${LUMIFLARE_NATIVE_SUITE_NAMES})
  file(GLOB suite_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/${suite}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/portable/${suite}/*.cpp)
  if(NOT suite_sources)
    continue()
  endif()
  add_executable(native_${suite}_tests ${suite_sources})
  target_link_libraries(native_${suite}_tests PRIVATE native_test_support GTest::gtest_main)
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
    target_link_libraries(lumiflare_bench PRIVATE lumiflare_portable benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()

# Further native pieces (tools, fuzzers) add themselves with a fragment of their own.
file(GLOB LUMIFLARE_NATIVE_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/native/*.cmake)
foreach(fragment ${LUMIFLARE_NATIVE_FRAGMENTS})
  include(${fragment})
endforeach()
