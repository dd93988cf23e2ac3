// The display's fixed sizes and counts, shared by every build of the scene.
#pragma once

constexpr unsigned kEmitterCount = 8;
constexpr unsigned kParticlesPerEmitter = 128;
constexpr unsigned kReflectionCubeEdge = 128;  // texels per face edge
constexpr unsigned kFirstFrameDrops = 100;
constexpr int kRandomDropOneIn = 1500;  // a frame adds a drop when RandomNumber() % 1500 is 0 or 1
constexpr float kWaterExtent = 200.0f;  // world units per side
constexpr float kSkyEdge = 1000.0f;     // world units
