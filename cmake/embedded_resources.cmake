# The files the OpenGL renderer carries inside itself (the textures and the water effect of the Windows resource
# script), as one generated source: LUMIFLARE_EMBEDDED_CPP, declared by src/gl/embedded_files.h. The Linux hack and
# the web page both compile it.
set(LUMIFLARE_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
set(LUMIFLARE_EMBEDDED_INPUTS ${CMAKE_SOURCE_DIR}/resources/pool_floor.dds ${CMAKE_SOURCE_DIR}/resources/sky_face.dds
    ${CMAKE_SOURCE_DIR}/resources/particle_flare.dds ${CMAKE_SOURCE_DIR}/resources/water_effect.fx)
add_custom_command(
  OUTPUT ${LUMIFLARE_EMBEDDED_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${LUMIFLARE_EMBEDDED_CPP}
          "-DENTRIES=kPoolFloorDds=${CMAKE_SOURCE_DIR}/resources/pool_floor.dds|kSkyFaceDds=${CMAKE_SOURCE_DIR}/resources/sky_face.dds|kParticleFlareDds=${CMAKE_SOURCE_DIR}/resources/particle_flare.dds|kWaterEffectText=${CMAKE_SOURCE_DIR}/resources/water_effect.fx"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${LUMIFLARE_EMBEDDED_INPUTS} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the textures and the water effect" VERBATIM)
