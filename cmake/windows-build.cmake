# Windows configuration: lumiflare.scr, the Windows tests run by ctest under Wine, and the end-to-end suite.
enable_language(RC)
add_compile_definitions(NOMINMAX)

set(LUMIFLARE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run;--prefix;${LUMIFLARE_WINE_PREFIX})
set(LUMIFLARE_SYSTEM_LIBRARIES d3d8 user32 gdi32 advapi32 comctl32 winmm)

# The embedded resources, also linked into the Windows tests so that they can load them from their own module.
add_library(lumiflare_resources OBJECT ${CMAKE_SOURCE_DIR}/resources/lumiflare.rc)
target_include_directories(lumiflare_resources PRIVATE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/src)
# windres reports no dependencies: recompile the script whenever an included script or embedded file changes.
file(GLOB LUMIFLARE_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
list(REMOVE_ITEM LUMIFLARE_RESOURCE_FILES ${CMAKE_SOURCE_DIR}/resources/lumiflare.rc)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/lumiflare.rc PROPERTIES
                            OBJECT_DEPENDS "${LUMIFLARE_RESOURCE_FILES}")

# The saver's library lumiflare_windows and lumiflare.scr (src/shell), over the portable libraries.
add_subdirectory(${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)

# GoogleTest from Debian's sources, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The shared Wine session: the prefix is created once before tests run in parallel, a display is started when
# the caller has none, and both go away at the end.
add_test(NAME wine.session.start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${LUMIFLARE_WINE_PREFIX}
         --session-start)
add_test(NAME wine.session.stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${LUMIFLARE_WINE_PREFIX}
         --session-stop)
set_tests_properties(wine.session.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS wine)
set_tests_properties(wine.session.stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

# Shared helpers of the Windows tests (tests/windows/support: fakes of the COM interfaces, windows on the display).
file(GLOB LUMIFLARE_WINDOWS_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/support/*.cpp)
add_library(windows_test_support STATIC ${LUMIFLARE_WINDOWS_SUPPORT} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(windows_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(windows_test_support PUBLIC lumiflare_windows gtest gmock)

# One executable per folder of tests/windows, one ctest test each (a Wine start costs 2-3 s). A folder may hold a
# fragment (extra.cmake) for what its tests need besides, such as stand-in DLLs.
# The folder of the same name in tests/portable (tests that also run natively) joins the suite.
lumiflare_suite_names(windows LUMIFLARE_WINDOWS_SUITE_NAMES)
foreach(suite ${LUMIFLARE_WINDOWS_SUITE_NAMES})
  set(suite_dir ${CMAKE_SOURCE_DIR}/tests/windows/${suite})
  file(GLOB suite_sources CONFIGURE_DEPENDS ${suite_dir}/*.cpp ${CMAKE_SOURCE_DIR}/tests/portable/${suite}/*.cpp)
  if(suite_sources)
    add_executable(windows_${suite}_tests ${suite_sources} $<TARGET_OBJECTS:lumiflare_resources>)
    target_link_libraries(windows_${suite}_tests PRIVATE windows_test_support gtest_main)
    add_test(NAME windows.${suite} COMMAND windows_${suite}_tests --gtest_brief=1)
    set_tests_properties(windows.${suite} PROPERTIES LABELS windows FIXTURES_REQUIRED wine TIMEOUT 900
                         ENVIRONMENT "LUMIFLARE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
  if(EXISTS ${suite_dir}/extra.cmake)
    include(${suite_dir}/extra.cmake)
  endif()
endforeach()

# Further Windows pieces (the end-to-end suite, stand-in DLLs) add themselves with a fragment of their own.
file(GLOB LUMIFLARE_WINDOWS_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/windows/*.cmake)
foreach(fragment ${LUMIFLARE_WINDOWS_FRAGMENTS})
  include(${fragment})
endforeach()
