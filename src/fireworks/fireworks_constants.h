// Constants shared by the launch, the burst patterns and the motion rules.
#pragma once

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;       // 6.2831855 in single precision
constexpr float kQuarterPi = kPi / 4.0f;   // 0.78539819

// Steps per second: a step is about a sixtieth of a second.
constexpr float kStepsPerSecond = 59.988003f;

// Every rocket starts on the launch line y = 5, z = -40, x in [-35, 35], rising 0.5 per step.
constexpr float kLaunchY = 5.0f;
constexpr float kLaunchZ = -40.0f;
constexpr float kLaunchHalfWidth = 35.0f;
constexpr float kRiseSpeed = 0.5f;
constexpr float kLaunchPhase = 0.1f;

// Fade of life per step: the short bursts last 200 steps, the long ones 500.
constexpr float kFastFade = 0.005f;
constexpr float kSlowFade = 0.002f;

// The comet pattern: eight heads, each followed by links that fade 0.05 per link.
constexpr unsigned kCometHeads = 8;
constexpr float kCometLinkFade = 0.05f;
