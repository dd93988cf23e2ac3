# The password suite: stand-ins for the system's "PASSWORD.CPL" and "MPR.DLL" (the tests install them in the
# prefix's system directory), planted copies of both beside a second copy of the test executable, and two runs:
# on Wine's default version, and with Wine reporting Windows 98 to that second copy.
set(password_dir ${CMAKE_SOURCE_DIR}/tests/windows/password)
set(password_standins ${CMAKE_BINARY_DIR}/password/standins)
set(password_planted ${CMAKE_BINARY_DIR}/password/win98)

function(lumiflare_password_standin target source def output_name suffix directory planted)
  add_library(${target} MODULE ${password_dir}/standins/${source} ${password_dir}/standins/${def})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name} SUFFIX ${suffix}
                        LIBRARY_OUTPUT_DIRECTORY ${directory})
  target_compile_definitions(${target} PRIVATE LUMIFLARE_PLANTED_COPY=${planted})
  target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
  add_dependencies(windows_password_tests ${target})
endfunction()

lumiflare_password_standin(password_cpl_standin password_cpl.cpp password_cpl.def PASSWORD .CPL
                           ${password_standins} 0)
lumiflare_password_standin(mpr_dll_standin mpr_dll.cpp mpr_dll.def MPR .DLL ${password_standins} 0)
lumiflare_password_standin(password_cpl_planted password_cpl.cpp password_cpl.def PASSWORD .CPL
                           ${password_planted} 1)
lumiflare_password_standin(mpr_dll_planted mpr_dll.cpp mpr_dll.def MPR .DLL ${password_planted} 1)

# The Windows 98 run needs an executable name of its own: Wine keys its per-application version by file name.
add_custom_command(TARGET windows_password_tests POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${password_planted}
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:windows_password_tests>
                           ${password_planted}/windows_password_win98_tests.exe)

# Per-application Wine settings, before either run: Windows 98 for the second copy, and for both the stand-in
# "MPR.DLL" file preferred to the DLL Wine has built in (only these two executables are affected).
add_test(NAME windows.password.app_defaults
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${LUMIFLARE_WINE_PREFIX} reg import
                 Z:${password_dir}/app_defaults.reg)
set_tests_properties(windows.password.app_defaults PROPERTIES FIXTURES_REQUIRED wine FIXTURES_SETUP password_defaults
                     LABELS windows TIMEOUT 120)

set_property(TEST windows.password APPEND PROPERTY ENVIRONMENT
             "LUMIFLARE_PASSWORD_STANDINS=${password_standins}" "LUMIFLARE_EXPECT_WIN98=0")
set_property(TEST windows.password APPEND PROPERTY FIXTURES_REQUIRED password_defaults)
set_property(TEST windows.password APPEND PROPERTY RESOURCE_LOCK password_system_directory)

add_test(NAME windows.password.win98
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${LUMIFLARE_WINE_PREFIX}
                 ${password_planted}/windows_password_win98_tests.exe --gtest_brief=1)
set_tests_properties(windows.password.win98 PROPERTIES LABELS windows FIXTURES_REQUIRED "wine;password_defaults"
                     TIMEOUT 900 RESOURCE_LOCK password_system_directory
                     ENVIRONMENT "LUMIFLARE_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMIFLARE_PASSWORD_STANDINS=${password_standins};LUMIFLARE_EXPECT_WIN98=1")
