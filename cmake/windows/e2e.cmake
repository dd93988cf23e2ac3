# The end-to-end suite: the real lumiflare.scr under Wine, each case on a private Xvfb with a private clone of one
# template prefix (tests/e2e/harness.py). The case files of this suite are listed below (a file joins a suite by
# being named in that suite's list, never by its name); each lists its cases with --list, and each case becomes the
# ctest test e2e.<file without _cases.py>.<case>, label e2e (or its own label, such as soak, which scripts/test
# leaves out).
find_program(LUMIFLARE_PYTHON3 python3 REQUIRED)

# Helpers that run inside the Wine session beside the saver.
add_executable(e2e_probe ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/probe_win.cpp)
add_executable(e2e_preview_host WIN32 ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/preview_host_win.cpp)
set_target_properties(e2e_preview_host PROPERTIES LINK_FLAGS "-mconsole")
# Stand-in DLLs are modules: no import library to clash with the system's of the same name.
add_library(e2e_mpr_standin MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/mpr_standin_win.c
            ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/mpr_standin.def)
set_target_properties(e2e_mpr_standin PROPERTIES OUTPUT_NAME mpr PREFIX "" SUFFIX ".dll"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/standins/mpr)
target_link_libraries(e2e_probe PRIVATE user32 gdi32)
target_link_libraries(e2e_preview_host PRIVATE user32 gdi32)
foreach(helper e2e_probe e2e_preview_host)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)
endforeach()
# The watching d3d8 stand-in around the system's Direct3D 8: present counts and forced resets (the soak, the bench,
# the preview case), and Windows' refusals and misuse checks (the strict-device cases).
set(LUMIFLARE_E2E_HELPERS ${CMAKE_SOURCE_DIR}/tests/e2e/helpers)
add_library(e2e_d3d8_standin MODULE ${LUMIFLARE_E2E_HELPERS}/d3d8_standin_win.cpp
            ${LUMIFLARE_E2E_HELPERS}/d3d8_standin_frames_win.cpp ${LUMIFLARE_E2E_HELPERS}/d3d8_standin_refusals_win.cpp
            ${LUMIFLARE_E2E_HELPERS}/d3d8_standin_misuse_win.cpp
            ${CMAKE_SOURCE_DIR}/tests/windows/support/device_state_ranges.cpp ${LUMIFLARE_E2E_HELPERS}/d3d8_standin.def)
target_include_directories(e2e_d3d8_standin PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows)
set_target_properties(e2e_d3d8_standin PROPERTIES OUTPUT_NAME d3d8 PREFIX "" SUFFIX ".dll"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/standins/d3d8_watch)
target_link_options(e2e_d3d8_standin PRIVATE -static -static-libgcc -static-libstdc++)
# Breaks each rule the strict stand-in watches once, so that a case sees the stand-in notice it.
add_executable(e2e_d3d8_misuse_probe ${LUMIFLARE_E2E_HELPERS}/d3d8_misuse_probe_win.cpp)
target_link_libraries(e2e_d3d8_misuse_probe PRIVATE d3d8 user32)
set_target_properties(e2e_d3d8_misuse_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)

set(LUMIFLARE_E2E_ENVIRONMENT
    "LUMIFLARE_SAVER=${CMAKE_BINARY_DIR}/lumiflare.scr"
    "LUMIFLARE_E2E_BIN=${CMAKE_BINARY_DIR}/e2e/bin"
    "LUMIFLARE_E2E_STANDINS=${CMAKE_BINARY_DIR}/e2e/standins"
    "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e")

add_test(NAME e2e.template COMMAND ${LUMIFLARE_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/e2e/harness.py --make-template)
set_tests_properties(e2e.template PROPERTIES FIXTURES_SETUP e2e_template LABELS "e2e;soak" TIMEOUT 300
                     ENVIRONMENT "${LUMIFLARE_E2E_ENVIRONMENT}")

# linux_agreement_cases.py compares the native hack's frame with this build's (cmake/windows/linux_agreement.cmake).
set(LUMIFLARE_E2E_CASE_FILES config_dialog_cases.py device_errors_cases.py linux_agreement_cases.py monitors_cases.py
    password_cases.py saver_windows_cases.py soak_cases.py strict_device_cases.py)
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
foreach(case_file ${LUMIFLARE_E2E_CASE_FILES})
  string(REGEX REPLACE "(_cases)?\\.py$" "" case_group ${case_file})
  lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/${case_file} PREFIX e2e GROUP ${case_group}
                          FIXTURES e2e_template ENVIRONMENT ${LUMIFLARE_E2E_ENVIRONMENT})
endforeach()
