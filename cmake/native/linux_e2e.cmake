# The Linux hack's end-to-end cases (tests/e2e/linux_hack.py, tests/e2e/linux_xscreensaver.py): the real
# `lumiflare` on a private Xvfb per case, judged from screenshots. Each case becomes the ctest test
# linux-e2e.<file>.<case>, label linux-e2e (scripts/test runs them as a suite of their own). Their files do not end in
# _cases.py: the Windows configuration registers every tests/e2e/*_cases.py as a case under Wine.
# Also the helpers: a plain X window the cases hand to the hack, and the frame counter scripts/bench preloads.
if(LUMIFLARE_SANITIZE)
  return()  # the sanitizer build runs the unit tests only
endif()
find_package(X11)
find_package(Threads REQUIRED)
if(NOT X11_FOUND)
  message(STATUS "linux-e2e: no Xlib headers; the Linux end-to-end cases are not registered")
  return()
endif()

add_executable(x11_test_window ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/x11_test_window.c)
target_link_libraries(x11_test_window PRIVATE X11::X11)
add_library(x11_frame_counter MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/x11_frame_counter.c)
target_link_libraries(x11_frame_counter PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
set_target_properties(x11_frame_counter PROPERTIES PREFIX "")
set_target_properties(x11_test_window x11_frame_counter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)

if(NOT TARGET lumiflare)
  return()  # the hack is not part of this build
endif()
find_program(LUMIFLARE_PYTHON3 python3 REQUIRED)
set(LUMIFLARE_LINUX_E2E_ENVIRONMENT
    "LUMIFLARE_LINUX_HACK=$<TARGET_FILE:lumiflare>"
    "LUMIFLARE_E2E_BIN=${CMAKE_BINARY_DIR}/e2e/bin"
    "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e")
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
foreach(case_file linux_hack linux_xscreensaver linux_reference)
  string(REGEX REPLACE "^linux_" "" case_group ${case_file})
  lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/${case_file}.py PREFIX linux-e2e GROUP ${case_group}
                          ENVIRONMENT ${LUMIFLARE_LINUX_E2E_ENVIRONMENT})
endforeach()
