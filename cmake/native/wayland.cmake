# The Wayland front end of `lumiflare` (src/wayland): the same renderer and scene in a Wayland window, as a screen
# saver on the layer shell's overlay layer or as a live wallpaper on its background layer. Files there ending in
# _wayland.cpp call libwayland-client, EGL or libxkbcommon; the others call none of them and form
# lumiflare_wayland_core, which the native suite "wayland" links. The protocols' code is generated at build time by
# wayland-scanner from the XML the system's packages ship: xdg-shell, viewporter and fractional-scale from
# wayland-protocols, the layer shell and the virtual pointer (the tests' helper) from librust-wayland-protocols-dev.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMIFLARE_WAYLAND_DEPS REQUIRED IMPORTED_TARGET wayland-client wayland-egl egl epoxy xkbcommon)
pkg_check_modules(LUMIFLARE_WAYLAND_PROTOCOLS wayland-protocols)
pkg_check_modules(LUMIFLARE_WAYLAND_SCANNER wayland-scanner)
file(GLOB LUMIFLARE_WLR_PROTOCOL_DIRS LIST_DIRECTORIES true
     /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
if(NOT (LUMIFLARE_WAYLAND_DEPS_FOUND AND LUMIFLARE_WAYLAND_PROTOCOLS_FOUND AND LUMIFLARE_WAYLAND_SCANNER_FOUND
        AND LUMIFLARE_WLR_PROTOCOL_DIRS))
  message(WARNING "wayland: missing libwayland, wayland-protocols, wayland-scanner or the wlr protocols' XML; "
                  "lumiflare is built for X11 only")
  return()
endif()
pkg_get_variable(LUMIFLARE_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(LUMIFLARE_WAYLAND_SCANNER_PROGRAM wayland-scanner wayland_scanner)
list(SORT LUMIFLARE_WLR_PROTOCOL_DIRS)
list(GET LUMIFLARE_WLR_PROTOCOL_DIRS -1 LUMIFLARE_WLR_PROTOCOL_DIR)  # the newest version of the package

set(LUMIFLARE_WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${LUMIFLARE_WAYLAND_GENERATED})
# lumiflare_wayland_protocol(NAME xml): NAME-client-protocol.h and NAME-protocol.c in the generated folder, the C file
# appended to the list `sources`.
function(lumiflare_wayland_protocol name xml sources)
  set(header ${LUMIFLARE_WAYLAND_GENERATED}/${name}-client-protocol.h)
  set(code ${LUMIFLARE_WAYLAND_GENERATED}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
                     COMMAND ${LUMIFLARE_WAYLAND_SCANNER_PROGRAM} client-header ${xml} ${header}
                     COMMAND ${LUMIFLARE_WAYLAND_SCANNER_PROGRAM} private-code ${xml} ${code}
                     DEPENDS ${xml} COMMENT "wayland-scanner: ${name}" VERBATIM)
  set(${sources} ${${sources}} ${header} ${code} PARENT_SCOPE)
endfunction()

set(LUMIFLARE_WAYLAND_PROTOCOL_SOURCES "")
lumiflare_wayland_protocol(xdg-shell ${LUMIFLARE_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
                           LUMIFLARE_WAYLAND_PROTOCOL_SOURCES)
lumiflare_wayland_protocol(viewporter ${LUMIFLARE_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
                           LUMIFLARE_WAYLAND_PROTOCOL_SOURCES)
lumiflare_wayland_protocol(fractional-scale-v1
                           ${LUMIFLARE_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
                           LUMIFLARE_WAYLAND_PROTOCOL_SOURCES)
lumiflare_wayland_protocol(wlr-layer-shell-unstable-v1 ${LUMIFLARE_WLR_PROTOCOL_DIR}/wlr-layer-shell-unstable-v1.xml
                           LUMIFLARE_WAYLAND_PROTOCOL_SOURCES)
set(LUMIFLARE_WAYLAND_TEST_PROTOCOL_SOURCES "")
lumiflare_wayland_protocol(wlr-virtual-pointer-unstable-v1
                           ${LUMIFLARE_WLR_PROTOCOL_DIR}/wlr-virtual-pointer-unstable-v1.xml
                           LUMIFLARE_WAYLAND_TEST_PROTOCOL_SOURCES)

file(GLOB LUMIFLARE_WAYLAND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/wayland/*.cpp)
set(LUMIFLARE_WAYLAND_CORE_SOURCES ${LUMIFLARE_WAYLAND_SOURCES})
list(FILTER LUMIFLARE_WAYLAND_CORE_SOURCES EXCLUDE REGEX "_wayland\\.cpp$")
set(LUMIFLARE_WAYLAND_CLIENT_SOURCES ${LUMIFLARE_WAYLAND_SOURCES})
list(FILTER LUMIFLARE_WAYLAND_CLIENT_SOURCES INCLUDE REGEX "_wayland\\.cpp$")

add_library(lumiflare_wayland_core STATIC ${LUMIFLARE_WAYLAND_CORE_SOURCES})
target_include_directories(lumiflare_wayland_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lumiflare_wayland_core PUBLIC lumiflare_portable)

add_library(lumiflare_wayland STATIC ${LUMIFLARE_WAYLAND_CLIENT_SOURCES} ${LUMIFLARE_WAYLAND_PROTOCOL_SOURCES})
target_include_directories(lumiflare_wayland PRIVATE ${LUMIFLARE_WAYLAND_GENERATED})
target_link_libraries(lumiflare_wayland PUBLIC lumiflare_wayland_core lumiflare_linux_core
                      PkgConfig::LUMIFLARE_WAYLAND_DEPS)

# The program: one `lumiflare` for both window systems, its entry choosing between them (src/linux).
target_sources(lumiflare PRIVATE ${CMAKE_SOURCE_DIR}/src/linux/lumiflare_main.cpp
               ${CMAKE_SOURCE_DIR}/src/linux/window_system_choice.cpp)
target_link_libraries(lumiflare PRIVATE lumiflare_wayland)
if(TARGET native_wayland_tests)
  target_sources(native_wayland_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/linux/window_system_choice.cpp)
  target_link_libraries(native_wayland_tests PRIVATE lumiflare_wayland_core lumiflare_linux_core)
endif()

# The Wayland cases' helpers: a virtual pointer (a compositor without input devices has none) and a plain window.
add_executable(wayland_virtual_pointer ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/wayland_virtual_pointer.c
               ${LUMIFLARE_WAYLAND_TEST_PROTOCOL_SOURCES})
add_executable(wayland_test_window ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/wayland_test_window.c
               ${LUMIFLARE_WAYLAND_GENERATED}/xdg-shell-protocol.c)
foreach(helper wayland_virtual_pointer wayland_test_window)
  target_include_directories(${helper} PRIVATE ${LUMIFLARE_WAYLAND_GENERATED})
  target_link_libraries(${helper} PRIVATE PkgConfig::LUMIFLARE_WAYLAND_DEPS)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)
endforeach()

# The Wayland cases (tests/e2e/wayland_client.py): the real program on a headless sway per case, each the ctest test
# wayland-e2e.client.<case>, label wayland-e2e (scripts/test runs them as a suite of their own).
if(NOT LUMIFLARE_SANITIZE AND LUMIFLARE_PYTHON3)
  lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/wayland_client.py PREFIX wayland-e2e GROUP client
                          ENVIRONMENT "LUMIFLARE_LINUX_HACK=$<TARGET_FILE:lumiflare>"
                          "LUMIFLARE_E2E_BIN=${CMAKE_BINARY_DIR}/e2e/bin" "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e")
endif()
