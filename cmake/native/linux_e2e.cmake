# The Linux hack's end-to-end cases (tests/e2e/linux_hack.py, tests/e2e/linux_xscreensaver.py): the real
# `lumiflare` on a private Xvfb per case, judged from screenshots. Each case becomes the ctest test
# linux-e2e.<file>.<case>, label linux-e2e (scripts/test runs them as a suite of their own). The files are those of
# LUMIFLARE_LINUX_E2E_FILES below; each suite lists its own (cmake/windows/e2e.cmake those that run under Wine).
# Also the helpers: a plain X window the cases hand to the hack, the frame counter scripts/bench preloads, and a
# preloaded XSelectInput that resizes a window just as the hack starts listening to it.
# The sanitizer build registers the cases of linux_hack.py too, run against its hack built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test runs them as the suite linux-e2e-sanitize): every path of the hack, its
# windows, endings and screenshots. A sanitizer report in a hack's output fails the case (tests/e2e/linux_session.py).
# linux_xscreensaver.py stays out there: XScreenSaver runs the hack as another user with an environment of its own,
# and the same --root path on XScreenSaver's window is covered by linux_hack.py.
find_package(X11)
find_package(Threads REQUIRED)
if(NOT X11_FOUND)
  message(STATUS "linux-e2e: no Xlib headers; the Linux end-to-end cases are not registered")
  return()
endif()

find_package(OpenGL COMPONENTS GLX)
add_executable(x11_test_window ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/x11_test_window.c)
target_link_libraries(x11_test_window PRIVATE X11::X11 OpenGL::GLX)
add_library(x11_frame_counter MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/x11_frame_counter.c)
target_link_libraries(x11_frame_counter PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_library(x11_resize_on_listen MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/x11_resize_on_listen.c)
target_link_libraries(x11_resize_on_listen PRIVATE X11::X11 ${CMAKE_DL_LIBS})
set_target_properties(x11_frame_counter x11_resize_on_listen PROPERTIES PREFIX "")
set_target_properties(x11_test_window x11_frame_counter x11_resize_on_listen PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/bin)

if(NOT TARGET lumiflare)
  return()  # the hack is not part of this build
endif()
find_program(LUMIFLARE_PYTHON3 python3 REQUIRED)
set(LUMIFLARE_LINUX_E2E_ENVIRONMENT
    "LUMIFLARE_LINUX_HACK=$<TARGET_FILE:lumiflare>"
    "LUMIFLARE_E2E_BIN=${CMAKE_BINARY_DIR}/e2e/bin"
    "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e")
set(LUMIFLARE_LINUX_E2E_FILES linux_hack linux_xscreensaver linux_reference)
if(LUMIFLARE_SANITIZE)
  # Mesa's driver unloads itself when the display closes, before LeakSanitizer looks at the exit: what it still
  # held then is reported as leaked from "<unknown module>", which no suppression can name. The hack is run with the
  # driver preloaded (LUMIFLARE_HACK_PRELOAD, the hack's LD_PRELOAD only), so that it stays loaded and named, and
  # that one library's leaks are suppressed, nothing else. The preloaded libraries come before the sanitizer
  # runtime in the library list, which the runtime's link-order check would otherwise refuse. A report ends the hack
  # at once and fails the case.
  find_file(LUMIFLARE_MESA_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri
            /usr/lib/dri NO_DEFAULT_PATH)
  if(NOT LUMIFLARE_MESA_DRIVER)
    message(WARNING "linux-e2e: no Mesa swrast_dri.so; the sanitized hack's cases may report the driver's leaks")
    set(LUMIFLARE_MESA_DRIVER "")
  endif()
  list(APPEND LUMIFLARE_LINUX_E2E_ENVIRONMENT
       "LUMIFLARE_SANITIZED=1"
       "LUMIFLARE_HACK_PRELOAD=${LUMIFLARE_MESA_DRIVER}"
       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0"
       "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/e2e/helpers/mesa_leaks.supp:print_suppressions=0"
       "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(LUMIFLARE_LINUX_E2E_FILES linux_hack)
endif()
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
foreach(case_file ${LUMIFLARE_LINUX_E2E_FILES})
  string(REGEX REPLACE "^linux_" "" case_group ${case_file})
  lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/${case_file}.py PREFIX linux-e2e GROUP ${case_group}
                          ENVIRONMENT ${LUMIFLARE_LINUX_E2E_ENVIRONMENT})
endforeach()
