// One firework: launches a rocket, bursts it into a pattern, fades it and launches again.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "fireworks/burst_pattern.h"
#include "fireworks/particle.h"

struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DVertexBuffer8;

// Particles of an emitter before Create chooses otherwise.
constexpr std::uint32_t kDefaultParticleCount = 128;
// The wave rule reads the last two particles, so an emitter never has fewer.
constexpr std::uint32_t kMinimumParticleCount = 2;

class Emitter {
 public:
  // Reseeds the process-wide random source with the calendar time in whole seconds.
  Emitter();
  // Releases nothing: the owner calls ReleaseVertexBuffer and FreeParticles first.
  ~Emitter() = default;
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // Stores the device (borrowed); always S_OK.
  HRESULT SetDevice(IDirect3DDevice8* newDevice);
  // Stores the sprite texture (borrowed, null allowed); always S_OK.
  HRESULT SetTexture(IDirect3DTexture8* newTexture);
  // Sets the particle count (a count below 2 keeps the current one), allocates the particles, creates the vertex
  // buffer and launches. E_FAIL when the particles cannot be allocated; the device's code when the buffer cannot be
  // created (the emitter then simulates but draws nothing).
  HRESULT Create(std::uint32_t count);
  // Releases the vertex buffer if there is one; always S_OK. The device-loss hook.
  HRESULT ReleaseVertexBuffer();
  // Frees the particle array if there is one; always S_OK.
  HRESULT FreeParticles();
  // Starts a new rocket with a fresh pattern, burst height, launch point and colour scheme.
  void Launch();
  // Advances one frame of elapsedSeconds; always S_OK.
  HRESULT Update(float elapsedSeconds);
  // Draws the particles as additive point sprites; always S_OK. Draws nothing without a vertex buffer.
  HRESULT Render();

  // Burst initialisers, one per pattern: they give each particle the velocity (and for some the phase, phase rate
  // and alpha) with which the pattern unfolds, using the timeStep of the current Update.
  void BurstSphere();
  void BurstComets();
  void BurstCascade();
  void BurstKnot();
  void BurstTiltedDisc();
  void BurstFlatBurst();
  void BurstSpray();
  void BurstPulsingSphere();
  void BurstWave();

  // Motion rules of the burst phase; each starts with the fade of life at its rate per step.
  void MovePlain(float fadeRate);
  void MovePulsing();
  void MoveComets();
  void MoveWave();

  IDirect3DDevice8* device;            // not owned; null until SetDevice
  IDirect3DTexture8* texture;          // not owned; may stay null (Render then binds no texture)
  IDirect3DVertexBuffer8* vertexBuffer;  // owned; one vertex per particle; null outside Create ... ReleaseVertexBuffer
  std::uint32_t particleCount;         // 128 after construction, at least 2 after Create
  Particle* particles;                 // owned array of particleCount records; null outside Create ... FreeParticles
  BurstPattern pattern;                // pattern of the current launch; first set by Launch
  float life;       // 1.0 until the burst, then falling to 0 (the particles' alpha); 0 or below relaunches
  std::int32_t burst;  // 0 while the rocket rises, 1 from the burst until the next launch
  float burstHeight;   // world y at which the rocket bursts
  float timeStep;      // step of the latest Update, in units of about a sixtieth of a second

 private:
  // Device half of Create and the per-call drawing; the Direct3D calls live in the Windows build only.
  HRESULT CreateVertexBuffer();
  // Applies the initialiser of the current pattern.
  void RunBurstInitialiser();
  // position += velocity x timeStep for every particle.
  void StepAll();
  // life -= rate x timeStep, held at exactly 0 once it is no longer positive.
  void Fade(float rate);
};
