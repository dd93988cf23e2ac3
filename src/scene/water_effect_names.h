// The names the embedded water effect gives its technique and parameters, which both builds' scenes bind.
#pragma once

constexpr char kWaterTechnique[] = "T1";
// The effect's parameters and what the scene sets them to: the floor's transform is the world matrix, the
// reflection's the camera's look-up (ReflectionLookup); the floor texture and the reflection cube.
constexpr char kFloorTransformParameter[] = "matDD";
constexpr char kReflectionTransformParameter[] = "matBK";
constexpr char kFloorTextureParameter[] = "texFL";
constexpr char kReflectionTextureParameter[] = "texBK";
