# The stand-in "d3d8.dll" of the device-creation end-to-end cases (tests/e2e/device_errors_cases.py,
# tests/e2e/monitors_cases.py): an adapter with no usable device, one whose device creation fails, or the system's
# Direct3D 8 with every creation recorded (LUMIFLARE_STANDIN_D3D8 chooses). A module, so that no import library clashes
# with other stand-ins of the same name, in a folder of its own for the same reason. Linked statically: the prefix has
# no libwinpthread-1.dll for the C++ runtime.
add_library(e2e_d3d8_error_standin MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/d3d8_error_standin_win.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/d3d8_error_standin.def)
set_target_properties(e2e_d3d8_error_standin PROPERTIES OUTPUT_NAME d3d8 PREFIX "" SUFFIX ".dll"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e/standins/d3d8_error)
target_link_libraries(e2e_d3d8_error_standin PRIVATE user32)
target_link_options(e2e_d3d8_error_standin PRIVATE -static)
