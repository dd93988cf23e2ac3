// The water optics for a whole grid row, four vertices at a time where SSE is available.
#include "water/water_optics.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The plain form, one vertex after another: the rule on every platform, and the whole path without SSE.
void ShadeWaterRowScalar(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                         const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out,
                         int count) {
  for (int i = 0; i < count; ++i) {
    float nx = nxRaw[i];
    float ny = 1.0f;
    float nz = nzRaw[i];
    NormaliseInPlace(nx, ny, nz);
    ShadeWaterVertex(table, invSize, px[i], py[i], pz, nx, ny, nz, eye, &out[i]);
  }
}

#if defined(__SSE2__)

// Four lanes of ShadeWaterVertex with the same single-precision operations in the same order, so the results are
// bit-identical to it. The work is split into passes over the row so that the long square-root and division
// latencies of neighbouring vertices overlap; four lanes share each instruction.
namespace {

constexpr int kChunk = 64;  // vertices per pass: one grid row

__m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

__m128 Dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

void ShadeChunk(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out, int count) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 z = _mm_set1_ps(pz);
  alignas(16) float normalX[kChunk], normalY[kChunk], normalZ[kChunk];
  alignas(16) float eyeX[kChunk], eyeY[kChunk], eyeZ[kChunk];
  alignas(16) int index[kChunk];

  // Pass 1: unit normal from (nxRaw, 1, nzRaw) (squared length at least 1), unit direction to the eye (a zero
  // vector stays zero), and the table index, truncated toward zero like the scalar conversion.
  for (int i = 0; i < count; i += 4) {
    __m128 nx = _mm_loadu_ps(nxRaw + i);
    __m128 ny = one;
    __m128 nz = _mm_loadu_ps(nzRaw + i);
    __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(Dot(nx, ny, nz, nx, ny, nz)));
    nx = _mm_mul_ps(nx, inverse);
    ny = _mm_mul_ps(ny, inverse);
    nz = _mm_mul_ps(nz, inverse);
    __m128 ex = _mm_sub_ps(_mm_set1_ps(eye.x), _mm_loadu_ps(px + i));
    __m128 ey = _mm_sub_ps(_mm_set1_ps(eye.y), _mm_loadu_ps(py + i));
    __m128 ez = _mm_sub_ps(_mm_set1_ps(eye.z), z);
    const __m128 lengthSquared = Dot(ex, ey, ez, ex, ey, ez);
    inverse = Select(_mm_cmpgt_ps(lengthSquared, zero), _mm_div_ps(one, _mm_sqrt_ps(lengthSquared)), one);
    ex = _mm_mul_ps(ex, inverse);
    ey = _mm_mul_ps(ey, inverse);
    ez = _mm_mul_ps(ez, inverse);
    const __m128 cosine = Dot(ex, ey, ez, nx, ny, nz);
    // Clamped to the table's -256..255 first (a non-finite cosine gives -256, entry 0); finite cosines are within
    // it already, so the clamp changes no result.
    const __m128 scaled = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(255.0f), cosine), _mm_set1_ps(-256.0f)),
                                     _mm_set1_ps(255.0f));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + i), _mm_cvttps_epi32(scaled));
    _mm_store_ps(normalX + i, nx);
    _mm_store_ps(normalY + i, ny);
    _mm_store_ps(normalZ + i, nz);
    _mm_store_ps(eyeX + i, ex);
    _mm_store_ps(eyeY + i, ey);
    _mm_store_ps(eyeZ + i, ez);
  }

  // Pass 2: the table entries.
  alignas(16) float weights[kChunk], scales[kChunk];
  for (int i = 0; i < count; ++i) {
    weights[i] = table[index[i]].normalWeight;
    scales[i] = table[index[i]].rayScale;
  }

  // Pass 3: refracted ray and its meeting with the bowl; lanes outside the bowl keep the plain projection (their
  // square root of a negative number is computed and discarded).
  alignas(16) float us[kChunk], vs[kChunk];
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 inverseSize = _mm_set1_ps(invSize);
  for (int i = 0; i < count; i += 4) {
    const __m128 weight = _mm_load_ps(weights + i);
    const __m128 scale = _mm_load_ps(scales + i);
    const __m128 tx = _mm_mul_ps(scale, _mm_add_ps(_mm_mul_ps(weight, _mm_load_ps(normalX + i)), _mm_load_ps(eyeX + i)));
    const __m128 ty = _mm_mul_ps(scale, _mm_add_ps(_mm_mul_ps(weight, _mm_load_ps(normalY + i)), _mm_load_ps(eyeY + i)));
    const __m128 tz = _mm_mul_ps(scale, _mm_add_ps(_mm_mul_ps(weight, _mm_load_ps(normalZ + i)), _mm_load_ps(eyeZ + i)));
    const __m128 x = _mm_loadu_ps(px + i);
    const __m128 qy = _mm_sub_ps(_mm_loadu_ps(py + i), _mm_set1_ps(kBowlCentreHeight));
    const __m128 k = _mm_sub_ps(Dot(x, qy, z, x, qy, z), _mm_set1_ps(kBowlRadiusSquared));
    const __m128 b = _mm_mul_ps(two, Dot(x, qy, z, tx, ty, tz));
    const __m128 t = _mm_div_ps(
        _mm_sub_ps(_mm_sqrt_ps(_mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_set1_ps(4.0f), k))), b), two);
    const __m128 inside = _mm_cmplt_ps(k, zero);
    _mm_store_ps(us + i, Select(inside, _mm_add_ps(_mm_mul_ps(_mm_add_ps(x, _mm_mul_ps(t, tx)), inverseSize), half),
                                _mm_add_ps(_mm_mul_ps(x, inverseSize), half)));
    _mm_store_ps(vs + i, Select(inside, _mm_add_ps(_mm_mul_ps(_mm_add_ps(z, _mm_mul_ps(t, tz)), inverseSize), half),
                                _mm_add_ps(_mm_mul_ps(z, inverseSize), half)));
  }

  // Pass 4: the vertices.
  for (int i = 0; i < count; ++i) {
    WaterVertex& vertex = out[i];
    vertex.x = px[i];
    vertex.y = py[i];
    vertex.z = pz;
    vertex.nx = normalX[i];
    vertex.ny = normalY[i];
    vertex.nz = normalZ[i];
    vertex.diffuse = table[index[i]].alpha;
    vertex.u = us[i];
    vertex.v = vs[i];
  }
}

}  // namespace

void ShadeWaterRow(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                   const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out, int count) {
  for (int done = 0; done < count; done += kChunk) {
    const int chunk = count - done < kChunk ? count - done : kChunk;
    ShadeChunk(table, invSize, px + done, py + done, pz, nxRaw + done, nzRaw + done, eye, out + done, chunk & ~3);
  }
}

#else

void ShadeWaterRow(const RefractionEntry* table, float invSize, const float* px, const float* py, float pz,
                   const float* nxRaw, const float* nzRaw, const D3DXVECTOR3& eye, WaterVertex* out, int count) {
  ShadeWaterRowScalar(table, invSize, px, py, pz, nxRaw, nzRaw, eye, out, count);
}

#endif
