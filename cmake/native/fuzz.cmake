# Bounded fuzz runs of the two parsers (DDS header, effect text) with libFuzzer: built with clang beside the main
# compiler, run as ctest tests for a fixed number of inputs from a fixed seed. Skipped in the sanitizer build (the
# fuzzers carry the sanitizers themselves) and where clang is missing (scripts/setup installs it and its runtime).
# Inputs per run: 5 to 20 s for the DDS parser (5000 to 17000 inputs/s, many of them whole textures decoded into a
# full mip chain) and about 10 s for the effect parser (40000 inputs/s).
set(LUMIFLARE_FUZZ_DDS_RUNS 100000 CACHE STRING "Inputs of the DDS parser's fuzz test")
set(LUMIFLARE_FUZZ_EFFECT_RUNS 400000 CACHE STRING "Inputs of the effect parser's fuzz test")
find_program(LUMIFLARE_CLANGXX NAMES clang++ clang++-14)

if(NOT LUMIFLARE_SANITIZE AND LUMIFLARE_CLANGXX)
  set(fuzz_common ${CMAKE_SOURCE_DIR}/src/d3dx/dds_parser.cpp ${CMAKE_SOURCE_DIR}/src/d3dx/texel_image.cpp
      ${CMAKE_SOURCE_DIR}/src/d3dx/effect_parser.cpp ${CMAKE_SOURCE_DIR}/src/d3dx/effect_state_table.cpp)
  set(dds_parser_max_len 70000)  # an embedded 128 x 128 texture is 65664 bytes
  set(effect_parser_max_len 4096)  # the water effect is 918
  set(dds_parser_runs ${LUMIFLARE_FUZZ_DDS_RUNS})
  set(effect_parser_runs ${LUMIFLARE_FUZZ_EFFECT_RUNS})
  set(dds_parser_options "")
  set(effect_parser_options -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/effect_parser.dict)
  foreach(fuzzer dds_parser effect_parser)
    set(driver ${CMAKE_SOURCE_DIR}/tests/fuzz/${fuzzer}_fuzz.cpp)
    set(binary ${CMAKE_BINARY_DIR}/fuzz/${fuzzer}_fuzz)
    add_custom_command(
      OUTPUT ${binary}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
      COMMAND ${LUMIFLARE_CLANGXX} -std=c++17 -O1 -g -Wall -Wextra -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=all -I${CMAKE_SOURCE_DIR}/src ${driver} ${fuzz_common} -o ${binary}
      DEPENDS ${driver} ${fuzz_common} ${CMAKE_SOURCE_DIR}/src/d3dx/dds_parser.h
              ${CMAKE_SOURCE_DIR}/src/d3dx/texel_image.h ${CMAKE_SOURCE_DIR}/src/d3dx/effect_parser.h
              ${CMAKE_SOURCE_DIR}/src/d3dx/effect_description.h ${CMAKE_SOURCE_DIR}/src/d3dx/effect_state_table.h
      COMMENT "Building the ${fuzzer} fuzzer with clang"
      VERBATIM)
    add_custom_target(${fuzzer}_fuzz ALL DEPENDS ${binary})
    # The seeds are the embedded files (resources/); libFuzzer writes what it finds into a working corpus that
    # starts empty on every run, so each run tries the same inputs.
    set(corpus ${CMAKE_BINARY_DIR}/fuzz/${fuzzer}_corpus)
    add_test(NAME fuzz.${fuzzer}
             COMMAND ${binary} -runs=${${fuzzer}_runs} -seed=1 -max_len=${${fuzzer}_max_len} -rss_limit_mb=1024
                     -timeout=10 -print_final_stats=1 ${${fuzzer}_options} ${corpus} ${CMAKE_SOURCE_DIR}/resources)
    set_tests_properties(fuzz.${fuzzer} PROPERTIES LABELS "native;fuzz" TIMEOUT 600)
    add_test(NAME fuzz.${fuzzer}.corpus COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}'")
    set_tests_properties(fuzz.${fuzzer}.corpus PROPERTIES FIXTURES_SETUP fuzz_${fuzzer} LABELS "native;fuzz")
    set_tests_properties(fuzz.${fuzzer} PROPERTIES FIXTURES_REQUIRED fuzz_${fuzzer})
  endforeach()
elseif(NOT LUMIFLARE_SANITIZE)
  message(WARNING "clang++ not found: the fuzz tests are not built")
endif()
