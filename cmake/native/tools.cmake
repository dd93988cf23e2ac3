# The texture generator (tools/): a library the d3dx tests link to check the committed files, the program that
# writes them, and the target `regenerate_resources` that rewrites resources/*.dds in the source tree.
add_library(lumiflare_tools STATIC ${CMAKE_SOURCE_DIR}/tools/dds_writer.cpp
            ${CMAKE_SOURCE_DIR}/tools/texture_generator.cpp)
target_include_directories(lumiflare_tools PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(lumiflare_tools PUBLIC lumiflare_d3dx)

add_executable(generate_textures ${CMAKE_SOURCE_DIR}/tools/generate_textures.cpp)
target_link_libraries(generate_textures PRIVATE lumiflare_tools)

add_custom_target(regenerate_resources COMMAND generate_textures ${CMAKE_SOURCE_DIR}/resources
                  COMMENT "Writing resources/*.dds")

if(TARGET native_d3dx_tests)
  target_link_libraries(native_d3dx_tests PRIVATE lumiflare_tools)
endif()
