# The Wayland client's end-to-end cases (tests/e2e/wayland_client.py): the real `lumiflare` on a headless sway of its
# own per case, each the ctest test wayland-e2e.client.<case>, label wayland-e2e (scripts/test runs them as a suite
# of their own). Also their helpers: a virtual pointer (a compositor without input devices has none) and a plain
# window of one colour. Not in the sanitizer build: its cases are the sanitized X11 hack's.
if(NOT TARGET lumiflare_wayland OR LUMIFLARE_SANITIZE)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMIFLARE_WAYLAND_HELPER_DEPS REQUIRED IMPORTED_TARGET wayland-client)
add_executable(wayland_virtual_pointer ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/wayland_virtual_pointer.c
               ${LUMIFLARE_WAYLAND_TEST_PROTOCOL_SOURCES})
add_executable(wayland_test_window ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/wayland_test_window.c
               ${LUMIFLARE_WAYLAND_GENERATED}/xdg-shell-protocol.c)
set_source_files_properties(${LUMIFLARE_WAYLAND_TEST_PROTOCOL_SOURCES} ${LUMIFLARE_WAYLAND_GENERATED}/xdg-shell-protocol.c
                            PROPERTIES GENERATED TRUE)
foreach(helper wayland_virtual_pointer wayland_test_window)
  add_dependencies(${helper} lumiflare_wayland lumiflare_wayland_test_protocols)
  target_include_directories(${helper} PRIVATE ${LUMIFLARE_WAYLAND_GENERATED})
  target_link_libraries(${helper} PRIVATE PkgConfig::LUMIFLARE_WAYLAND_HELPER_DEPS)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)
endforeach()

find_program(LUMIFLARE_PYTHON3 python3 REQUIRED)
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/wayland_client.py PREFIX wayland-e2e GROUP client
                        ENVIRONMENT "LUMIFLARE_LINUX_HACK=$<TARGET_FILE:lumiflare>"
                        "LUMIFLARE_E2E_BIN=${CMAKE_BINARY_DIR}/e2e/bin" "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e")
