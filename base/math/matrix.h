// 4x4 matrices and 3-vectors for the drawing code. Matrices are 16 floats row by row (element
// 4 x row + column); row vectors are multiplied from the left (v x M), so a translation lies in elements 12,
// 13 and 14. Each helper writes its result into the matrix or vector it is given and returns it.
#pragma once

namespace VaduZiriZOV4er::Base::Math {

struct Matrix4x4 {
  float m[16];

  Matrix4x4() : m{} {}
  Matrix4x4& Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                 float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  float& operator()(int row, int column) { return m[4 * row + column]; }
  float operator()(int row, int column) const { return m[4 * row + column]; }
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3() = default;
  Vector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
};

Matrix4x4& MatrixIdentity(Matrix4x4& out);
Matrix4x4& MatrixTranslation(Matrix4x4& out, float x, float y, float z);
Matrix4x4& MatrixScaling(Matrix4x4& out, float sx, float sy, float sz);
// Roll about Z, then pitch about X, then yaw about Y (Rz x Rx x Ry); angles in radians.
Matrix4x4& MatrixRotation(Matrix4x4& out, float ax, float ay, float az);
// out = a x b, summed in float in the order k = 0..3. out must be neither a nor b.
Matrix4x4& MatrixMultiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// Element for element in exact float comparison (so -0 equals 0 and a NaN equals nothing).
bool MatrixEquals(const Matrix4x4& a, const Matrix4x4& b);
// Scaling about the centre of a width x height area.
Matrix4x4& MatrixScalingAtCenter(Matrix4x4& out, float sx, float sy, float sz, int width, int height);
Matrix4x4& MatrixScalingAtPoint(Matrix4x4& out, float sx, float sy, float sz, float cx, float cy);
Matrix4x4& MatrixRotationAtCenter(Matrix4x4& out, float ax, float ay, float az, int width, int height);
// A left-handed view matrix.
Matrix4x4& MatrixLookAt(Matrix4x4& out, const Vector3& eye, const Vector3& at, const Vector3& up);
// A left-handed perspective projection; element 0 is h x width / height.
Matrix4x4& MatrixPerspective(Matrix4x4& out, float zNear, float zFar, float fovY, int width, int height);

// out = v / |v|, or the zero vector when the length is 0. out may be v.
Vector3& Vector3Normalize(Vector3& out, const Vector3& v);
// out = a x b. out may be a or b.
Vector3& Vector3Cross(Vector3& out, const Vector3& a, const Vector3& b);
float Vector3Dot(const Vector3& a, const Vector3& b);

}  // namespace VaduZiriZOV4er::Base::Math
