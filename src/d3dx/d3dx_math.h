// Matrix and vector helpers of the utility layer: 4 x 4 single-precision matrices, row-major, applied to row vectors,
// translation in the fourth row. Portable; on Windows the types are the device's own so they pass to SetTransform.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <d3d8types.h>
typedef D3DVECTOR D3DXVectorBase;
typedef D3DMATRIX D3DXMatrixBase;
#else
struct D3DXVectorBase {
  float x, y, z;
};
// Same layout as the device's matrix: sixteen floats, element _rc at m[r-1][c-1].
struct D3DXMatrixBase {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};
#endif

struct D3DXVECTOR3 : D3DXVectorBase {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float xValue, float yValue, float zValue) {
    x = xValue;
    y = yValue;
    z = zValue;
  }
};

struct D3DXMATRIX : D3DXMatrixBase {
  D3DXMATRIX() = default;
  // Sixteen values in row order (_11, _12, ..., _44).
  explicit D3DXMATRIX(const float* values);
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);

  float& operator()(unsigned row, unsigned column) { return m[row][column]; }
  float operator()(unsigned row, unsigned column) const { return m[row][column]; }
  // this * other (this applied first).
  D3DXMATRIX operator*(const D3DXMATRIX& other) const;
  bool operator==(const D3DXMATRIX& other) const;
  bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};

static_assert(sizeof(D3DXMATRIX) == 64, "a matrix is sixteen packed floats");
static_assert(sizeof(D3DXVECTOR3) == 12, "a vector is three packed floats");

// Every function writes its result to out and returns out; out may alias an input.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
bool D3DXMatrixIsIdentity(const D3DXMATRIX* matrix);
// out = first * second: a row vector is transformed by first, then by second.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* first, const D3DXMATRIX* second);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* matrix);
// Inverse by cofactors. Stores the determinant when determinant is not null. Returns null (and leaves out
// unchanged) when the matrix is singular (determinant 0 or not finite).
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* matrix);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Rotations by angle radians; a positive angle turns y toward z (X), z toward x (Y), x toward y (Z) for row vectors.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// Left-handed view: zaxis = normalize(at - eye), xaxis = normalize(up x zaxis), yaxis = zaxis x xaxis; the rows are
// the axes as columns, the fourth row (-xaxis.eye, -yaxis.eye, -zaxis.eye, 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
// Right-handed perspective, fovY radians, aspect = width / height: with h = cot(fovY / 2): _11 = h / aspect,
// _22 = h, _33 = zFar / (zNear - zFar), _34 = -1, _43 = zNear * zFar / (zNear - zFar), all others 0.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
// Left-handed perspective: as above with _33 = zFar / (zFar - zNear), _34 = 1, _43 = -zNear * zFar / (zFar - zNear).
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Length(const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// Row vector (x, y, z, 1) times the matrix, divided by the resulting w (w 0 leaves the undivided values).
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* matrix);
// Row vector (x, y, z, 0) times the matrix: a direction, without translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* matrix);
