// The flare's lit part per mip level, as a fan around the square's centre: the angles of its ring are fixed by the
// spokes (one width per level, the smallest of a few that gives the least area), its radii grown until every lit
// sample lies inside.
#include "gl/flare_footprint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// The half-widths tried for the spokes' tips, in degrees on either side of the spoke.
constexpr float kSpokeHalfWidths[] = {1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 11.0f};
// How far (in units of the square's edge) a lit cell is grown before it is fitted: vertices snap to the rasteriser's
// sub-pixel grid, so a fan exactly at a lit cell's edge could miss a pixel centre on it.
constexpr float kMargin = 1e-4f;
constexpr float kGrowth = 1.02f;  // the least factor a radius grows by in one step: the fit ends in few sweeps
constexpr int kMaxSweeps = 2000;

struct Point {
  float x, y;  // from the square's centre, in units of its edge, y up (t = 0.5 - y)
};

// A lit sample's position within wedge k, as a e_k + b e_(k+1): it is in the fan when a / r_k + b / r_(k+1) <= 1.
struct WedgePoint {
  float a, b;
};

bool Lit(const TextureLevel& level, unsigned x, unsigned y) {
  return (level.texels[(y % level.height) * level.width + (x % level.width)] & 0x00FFFFFFu) != 0;
}

// The ring's angles for a spoke half-width (degrees), increasing from just below 0 to just below 360.
void RingAngles(float halfWidth, float* angles) {
  for (unsigned spoke = 0; spoke < kFootprintSpokes; ++spoke) {
    const float centre = 45.0f * static_cast<float>(spoke);
    float* out = angles + 4 * spoke;
    out[0] = (centre - halfWidth) * kDegrees;
    out[1] = centre * kDegrees;
    out[2] = (centre + halfWidth) * kDegrees;
    out[3] = (centre + 22.5f) * kDegrees;
  }
}

// The radius at which the ray at `angle` leaves the square.
float SquareRadius(float angle) { return 0.5f / std::max(std::fabs(std::cos(angle)), std::fabs(std::sin(angle))); }

// The convex polygon `points` cut by the half-plane n . p >= 0 (Sutherland-Hodgman).
std::vector<Point> ClipToHalfPlane(const std::vector<Point>& points, float nx, float ny) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % points.size()];
    const float dp = nx * p.x + ny * p.y;
    const float dq = nx * q.x + ny * q.y;
    if (dp >= 0.0f) out.push_back(p);
    if ((dp >= 0.0f) != (dq >= 0.0f)) {
      const float f = dp / (dp - dq);
      out.push_back(Point{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)});
    }
  }
  return out;
}

// The rectangles of sample positions that can read a lit texel: the sample at texel coordinate u reads texels
// floor(u - 0.5) and the next (wrapping), so the band [k - 0.5, k + 0.5] reads texels k - 1 and k.
std::vector<std::vector<Point>> LitCells(const TextureLevel& level) {
  std::vector<std::vector<Point>> cells;
  const float w = static_cast<float>(level.width);
  const float h = static_cast<float>(level.height);
  for (unsigned ky = 0; ky <= level.height; ++ky) {
    for (unsigned kx = 0; kx <= level.width; ++kx) {
      const unsigned x0 = kx + level.width - 1;  // texel kx - 1, wrapped
      const unsigned y0 = ky + level.height - 1;
      if (!Lit(level, x0, y0) && !Lit(level, x0 + 1, y0) && !Lit(level, x0, y0 + 1) && !Lit(level, x0 + 1, y0 + 1)) {
        continue;
      }
      const float s0 = std::max((static_cast<float>(kx) - 0.5f) / w - kMargin, 0.0f);
      const float s1 = std::min((static_cast<float>(kx) + 0.5f) / w + kMargin, 1.0f);
      const float t0 = std::max((static_cast<float>(ky) - 0.5f) / h - kMargin, 0.0f);
      const float t1 = std::min((static_cast<float>(ky) + 0.5f) / h + kMargin, 1.0f);
      cells.push_back({{s0 - 0.5f, 0.5f - t0}, {s1 - 0.5f, 0.5f - t0}, {s1 - 0.5f, 0.5f - t1}, {s0 - 0.5f, 0.5f - t1}});
    }
  }
  return cells;
}

// Every lit cell's corners within each wedge, as WedgePoints.
std::vector<std::vector<WedgePoint>> WedgePoints(const std::vector<std::vector<Point>>& cells, const float* angles) {
  std::vector<std::vector<WedgePoint>> wedges(kFootprintRing);
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    const float a0 = angles[k];
    const float a1 = angles[(k + 1) % kFootprintRing] + (k + 1 == kFootprintRing ? 2.0f * kPi : 0.0f);
    const float e0x = std::cos(a0), e0y = std::sin(a0), e1x = std::cos(a1), e1y = std::sin(a1);
    const float determinant = e0x * e1y - e0y * e1x;  // sin(a1 - a0) > 0
    for (const std::vector<Point>& cell : cells) {
      // Left of e_k and right of e_(k+1).
      const std::vector<Point> piece = ClipToHalfPlane(ClipToHalfPlane(cell, -e0y, e0x), e1y, -e1x);
      for (const Point& p : piece) {
        const float a = (p.x * e1y - p.y * e1x) / determinant;
        const float b = (e0x * p.y - e0y * p.x) / determinant;
        wedges[k].push_back(WedgePoint{std::max(a, 0.0f), std::max(b, 0.0f)});
      }
    }
  }
  return wedges;
}

// Grows the radii (from small) until every wedge holds its points, no radius beyond the square. False where a point
// cannot be held within the square.
bool GrowRadii(const std::vector<std::vector<WedgePoint>>& wedges, const float* limits, float* radii) {
  for (unsigned k = 0; k < kFootprintRing; ++k) radii[k] = std::min(1e-3f, limits[k]);
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool grown = false;
    for (unsigned k = 0; k < kFootprintRing; ++k) {
      const unsigned next = (k + 1) % kFootprintRing;
      for (const WedgePoint& p : wedges[k]) {
        const float reach = p.a / radii[k] + p.b / radii[next];
        if (reach <= 1.0f) continue;
        // Grow the radius that holds more of the point, or the other where that one is at the square.
        const bool growFirst = p.a / radii[k] >= p.b / radii[next];
        unsigned grow = growFirst ? k : next;
        if (radii[grow] >= limits[grow]) grow = growFirst ? next : k;
        if (radii[grow] >= limits[grow]) return false;
        radii[grow] = std::min(radii[grow] * std::max(reach, kGrowth), limits[grow]);
        grown = true;
      }
    }
    if (!grown) return true;
  }
  return false;
}

float FanArea(const float* angles, const float* radii) {
  float area = 0.0f;
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    const unsigned next = (k + 1) % kFootprintRing;
    area += 0.5f * radii[k] * radii[next] * std::sin(angles[next] - angles[k] + (next == 0 ? 2.0f * kPi : 0.0f));
  }
  return area;
}

// The ring in texture coordinates. A vertex at the square lies exactly on its edge (a corner exactly at the corner),
// so that a fan of the whole square leaves none of it out.
FlareFootprint FromPolar(const float* angles, const float* radii) {
  FlareFootprint footprint;
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    float x = radii[k] * std::cos(angles[k]);
    float y = radii[k] * std::sin(angles[k]);
    if (radii[k] >= SquareRadius(angles[k]) * (1.0f - 1e-6f)) {
      const float edge = std::max(std::fabs(x), std::fabs(y));
      x = std::fabs(std::fabs(x) - edge) < 1e-6f ? std::copysign(0.5f, x) : 0.5f * x / edge;
      y = std::fabs(std::fabs(y) - edge) < 1e-6f ? std::copysign(0.5f, y) : 0.5f * y / edge;
    }
    footprint.s[k] = std::min(std::max(0.5f + x, 0.0f), 1.0f);
    footprint.t[k] = std::min(std::max(0.5f - y, 0.0f), 1.0f);
  }
  return footprint;
}

FlareFootprint FitLevel(const TextureLevel& level) {
  const std::vector<std::vector<Point>> cells = LitCells(level);
  float bestAngles[kFootprintRing];
  float bestRadii[kFootprintRing];
  float bestArea = 2.0f;
  for (float halfWidth : kSpokeHalfWidths) {
    float angles[kFootprintRing];
    float limits[kFootprintRing];
    float radii[kFootprintRing];
    RingAngles(halfWidth, angles);
    for (unsigned k = 0; k < kFootprintRing; ++k) limits[k] = SquareRadius(angles[k]);
    if (!GrowRadii(WedgePoints(cells, angles), limits, radii)) {
      std::copy(limits, limits + kFootprintRing, radii);  // the whole square: every corner is a ring vertex
    }
    const float area = FanArea(angles, radii);
    if (area < bestArea) {
      bestArea = area;
      std::copy(angles, angles + kFootprintRing, bestAngles);
      std::copy(radii, radii + kFootprintRing, bestRadii);
    }
  }
  return FromPolar(bestAngles, bestRadii);
}

}  // namespace

std::vector<FlareFootprint> FitFlareFootprints(const std::vector<TextureLevel>& levels) {
  std::vector<FlareFootprint> footprints;
  for (const TextureLevel& level : levels) footprints.push_back(FitLevel(level));
  return footprints;
}

void FootprintIndices(unsigned short* indices) {
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    indices[3 * k] = 0;
    indices[3 * k + 1] = static_cast<unsigned short>(1 + k);
    indices[3 * k + 2] = static_cast<unsigned short>(1 + (k + 1) % kFootprintRing);
  }
}

float FootprintArea(const FlareFootprint& footprint) {
  // The shoelace sum over the ring (a closed polygon around the centre).
  float twice = 0.0f;
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    const unsigned next = (k + 1) % kFootprintRing;
    twice += footprint.s[k] * footprint.t[next] - footprint.s[next] * footprint.t[k];
  }
  return std::fabs(0.5f * twice);
}

bool FootprintHolds(const FlareFootprint& footprint, float s, float t) {
  auto side = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  for (unsigned k = 0; k < kFootprintRing; ++k) {
    const unsigned next = (k + 1) % kFootprintRing;
    const float d0 = side(0.5f, 0.5f, footprint.s[k], footprint.t[k], s, t);
    const float d1 = side(footprint.s[k], footprint.t[k], footprint.s[next], footprint.t[next], s, t);
    const float d2 = side(footprint.s[next], footprint.t[next], 0.5f, 0.5f, s, t);
    if ((d0 <= 0.0f && d1 <= 0.0f && d2 <= 0.0f) || (d0 >= 0.0f && d1 >= 0.0f && d2 >= 0.0f)) return true;
  }
  return false;
}
