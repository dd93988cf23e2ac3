// Matrix and vector helpers: element formulas for row vectors with the translation in the fourth row.
#include "d3dx/d3dx_math.h"

#include <cmath>

// Reads exactly sixteen floats. Index i splits into row i / 4 and column i % 4, so values[6] lands
// in m[1][2], which is _23.
D3DXMATRIX::D3DXMATRIX(const float* values) {
  for (unsigned i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
  const float values[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
  for (unsigned i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, this, &other);
  return product;
}

// Exact comparison without a tolerance: 0 equals -0, and a matrix holding a NaN is not equal even
// to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c)
      if (m[r][c] != other.m[r][c]) return false;
  return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return out;
}

// Uses the exact operator==, so a matrix that is identity only up to rounding, such as a rotation
// by a full turn in floats, yields false.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* matrix) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return *matrix == identity;
}

// The operand order matters. Scaling by 2 as first and a translation by 5 as second take x = 1 to
// 7; swapped, they take it to 12.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* first, const D3DXMATRIX* second) {
  D3DXMATRIX product;  // out may alias an operand
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c)
      product.m[r][c] = first->m[r][0] * second->m[0][c] + first->m[r][1] * second->m[1][c] +
                        first->m[r][2] * second->m[2][c] + first->m[r][3] * second->m[3][c];
  *out = product;
  return out;
}

// Built in a local because, with out equal to matrix, writing [r][c] in place would destroy the
// value still needed for [c][r].
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* matrix) {
  D3DXMATRIX transposed;
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) transposed.m[r][c] = matrix->m[c][r];
  *out = transposed;
  return out;
}

// Determinant of the 3 x 3 minor left when row `skipRow` and column `skipColumn` are struck out.
static double Minor(const D3DXMATRIX& a, unsigned skipRow, unsigned skipColumn) {
  double e[3][3];
  // r walks the source rows and i the kept ones; the continue skips ++i, so striking out row 1
  // packs rows 0, 2 and 3 into e[0], e[1] and e[2]. j does the same for columns.
  for (unsigned r = 0, i = 0; r < 4; ++r) {
    if (r == skipRow) continue;
    for (unsigned c = 0, j = 0; c < 4; ++c) {
      if (c == skipColumn) continue;
      e[i][j++] = a.m[r][c];
    }
    ++i;
  }
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* matrix) {
  // Cofactors in double so that the single-precision result is correctly rounded for well-conditioned matrices.
  double cofactor[4][4];
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) cofactor[r][c] = ((r + c) % 2 ? -1.0 : 1.0) * Minor(*matrix, r, c);
  double det = 0.0;
  // Expansion along the first row, reusing the cofactors that the inverse needs anyway.
  for (unsigned c = 0; c < 4; ++c) det += matrix->m[0][c] * cofactor[0][c];
  // Stored before the singularity test, so the caller gets the value even when null is returned.
  // The cast can underflow: scaling by 1e-20 on three axes stores 0, yet the double is about 1e-60
  // and the inverse is still computed.
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exact 0, an infinity or a NaN is refused; a nearly singular matrix still gets an
  // inverse, with very large elements.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  D3DXMATRIX inverse;  // the adjugate (transposed cofactors) over the determinant
  // The swapped indices in cofactor[c][r] perform the transposition.
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) inverse.m[r][c] = static_cast<float>(cofactor[c][r] / det);
  *out = inverse;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

// The sine is positive in _23 because vectors are rows: (0, 1, 0) becomes (0, c, s), which at a
// quarter turn is +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

// The minus sign sits above the diagonal here, unlike in the X and Z rotations, since z turns
// toward x: (0, 0, 1) becomes (s, 0, c).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  // The viewing direction. If eye equals at, it normalizes to zero, all three axes become zero and
  // the matrix is singular.
  D3DXVECTOR3 zAxis(at->x - eye->x, at->y - eye->y, at->z - eye->z);
  D3DXVec3Normalize(&zAxis, &zAxis);
  D3DXVECTOR3 xAxis;
  // up need not be perpendicular to the view or of unit length, as only its direction across the
  // view counts. Parallel to the view it gives a zero cross product, so the x and y axes vanish.
  D3DXVec3Cross(&xAxis, up, &zAxis);
  D3DXVec3Normalize(&xAxis, &xAxis);
  D3DXVECTOR3 yAxis;
  // Not normalized: the cross product of two perpendicular unit vectors already has length 1.
  D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
  *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f,  //
                    xAxis.y, yAxis.y, zAxis.y, 0.0f,  //
                    xAxis.z, yAxis.z, zAxis.z, 0.0f,  //
                    -D3DXVec3Dot(&xAxis, eye), -D3DXVec3Dot(&yAxis, eye), -D3DXVec3Dot(&zAxis, eye), 1.0f);
  return out;
}

// The view looks along -z, and _34 = -1 makes w equal -z. At z = -zNear the depth is 0, at z =
// -zFar it is zFar / zFar = 1. zNear must differ from zFar and aspect must not be 0, or the
// divisions fail.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  const float h = 1.0f / std::tan(fovY / 2.0f);
  *out = D3DXMATRIX(h / aspect, 0.0f, 0.0f, 0.0f,  //
                    0.0f, h, 0.0f, 0.0f,           //
                    0.0f, 0.0f, zFar / (zNear - zFar), -1.0f, 0.0f, 0.0f, zNear * zFar / (zNear - zFar), 0.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  // The cotangent of half the angle: a field of 90 degrees gives h = 1, so a point at height y = z
  // lands on the top edge.
  const float h = 1.0f / std::tan(fovY / 2.0f);
  *out = D3DXMATRIX(h / aspect, 0.0f, 0.0f, 0.0f,  //
                    0.0f, h, 0.0f, 0.0f,           //
                    0.0f, 0.0f, zFar / (zFar - zNear), 1.0f, 0.0f, 0.0f, -zNear * zFar / (zFar - zNear), 0.0f);
  return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3Dot(v, v)); }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // All three components are computed before out is written, so out may be a or b.
  const D3DXVECTOR3 cross(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = cross;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float length = D3DXVec3Length(v);
  // The test guards the division. Components so small that their squares underflow to 0 also count
  // as a zero vector.
  if (length == 0.0f) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return out;
  }
  *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* matrix) {
  const D3DXMATRIX& a = *matrix;
  const float x = v->x * a._11 + v->y * a._21 + v->z * a._31 + a._41;
  const float y = v->x * a._12 + v->y * a._22 + v->z * a._32 + a._42;
  const float z = v->x * a._13 + v->y * a._23 + v->z * a._33 + a._43;
  // Stays 1 for rotations, scalings and translations; after a perspective matrix it carries the
  // distance by which the point is divided.
  const float w = v->x * a._14 + v->y * a._24 + v->z * a._34 + a._44;
  *out = w != 0.0f ? D3DXVECTOR3(x / w, y / w, z / w) : D3DXVECTOR3(x, y, z);
  return out;
}

// The fourth row and column are not used, and the result is not renormalized. Under uneven scaling
// a surface normal does not stay perpendicular to its surface unless the inverse transpose is
// passed.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* matrix) {
  const D3DXMATRIX& a = *matrix;
  const D3DXVECTOR3 result(v->x * a._11 + v->y * a._21 + v->z * a._31, v->x * a._12 + v->y * a._22 + v->z * a._32,
                           v->x * a._13 + v->y * a._23 + v->z * a._33);
  *out = result;
  return out;
}
