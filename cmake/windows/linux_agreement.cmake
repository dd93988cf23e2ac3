# The agreement of the two builds (tests/e2e/linux_agreement_cases.py, registered with the other end-to-end cases by
# e2e.cmake): the frame the Windows scene test writes (windows.scene, seed 20261218, 240 frames, 512 x 384) against
# the native hack's frame of the same moment. The hack comes from the native build tree; scripts/test builds that
# first. Without it the case skips.
set(LUMIFLARE_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
    "The native build tree whose lumiflare the agreement case compares with the Windows build")
if(TEST windows.scene)
  # windows.scene writes scene_frame.png into its working folder, the top of this build tree.
  set_property(TEST windows.scene APPEND PROPERTY FIXTURES_SETUP windows_scene_frame)
endif()
execute_process(COMMAND ${LUMIFLARE_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/e2e/linux_agreement_cases.py --list
                OUTPUT_VARIABLE agreement_lines RESULT_VARIABLE listed)
string(REGEX MATCHALL "[^ \n]+ [0-9]+ [^ \n]+" agreement_lines "${agreement_lines}")
foreach(agreement_line ${agreement_lines})
  string(REGEX REPLACE " .*" "" agreement_case "${agreement_line}")
  set(agreement_test e2e.linux_agreement.${agreement_case})
  if(TEST ${agreement_test})
    set_property(TEST ${agreement_test} APPEND PROPERTY FIXTURES_REQUIRED windows_scene_frame)
    set_property(TEST ${agreement_test} APPEND PROPERTY ENVIRONMENT
                 "LUMIFLARE_LINUX_HACK=${LUMIFLARE_NATIVE_BUILD_DIR}/lumiflare"
                 "LUMIFLARE_WINDOWS_SCENE_FRAME=${CMAKE_BINARY_DIR}/scene_frame.png")
  endif()
endforeach()
