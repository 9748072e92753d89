/*
 * Builds the 4x4 transforms used for drawing and does the small vector arithmetic they need. The
 * builders overwrite every element of the output, so its old contents never matter, and they share
 * no state. Scaling and rotation about a point are composed: the plain matrix is built first, then
 * AroundPoint places it between two translations. The view matrix rests on the vector helpers at
 * the end.
 */
#include "base/math/matrix.h"

#include <cmath>

namespace VaduZiriZOV4er::Base::Math {

Matrix4x4& Matrix4x4::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                          float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) {
  const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  for (int i = 0; i < 16; ++i) m[i] = values[i];
  return *this;
}

Matrix4x4& MatrixIdentity(Matrix4x4& out) { return MatrixScaling(out, 1.0f, 1.0f, 1.0f); }

Matrix4x4& MatrixTranslation(Matrix4x4& out, float x, float y, float z) {
  MatrixIdentity(out);
  out.m[12] = x;
  out.m[13] = y;
  out.m[14] = z;
  return out;
}

Matrix4x4& MatrixScaling(Matrix4x4& out, float sx, float sy, float sz) {
  out = Matrix4x4();
  out.m[0] = sx;
  out.m[5] = sy;
  out.m[10] = sz;
  out.m[15] = 1.0f;
  return out;
}

Matrix4x4& MatrixRotation(Matrix4x4& out, float ax, float ay, float az) {
  const float sp = std::sin(ax), cp = std::cos(ax);  // pitch
  const float sy = std::sin(ay), cy = std::cos(ay);  // yaw
  const float sr = std::sin(az), cr = std::cos(az);  // roll
  // With row vectors, each row is the image of one axis. For ax = ay = 0 and az = 90 degrees the
  // first row is about (0, 1, 0), so +X turns to +Y.
  return out.Set(cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0.0f,  //
                 cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0.0f,  //
                 cp * sy, -sp, cp * cy, 0.0f,                                    //
                 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix4x4& MatrixMultiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
  // Clearing happens before a and b are read, so an output that was also an input would be
  // multiplied as zeros.
  out = Matrix4x4();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a(i, k) * b(k, j);
      out(i, j) = sum;
    }
  }
  return out;
}

bool MatrixEquals(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

namespace {
// Translation (-cx, -cy, 0) x middle x Translation (cx, cy, 0).
Matrix4x4& AroundPoint(Matrix4x4& out, const Matrix4x4& middle, float cx, float cy) {
  // Separate locals keep each product's output apart from its inputs. Scaling x by 2 about cx =
  // 100 takes 110 to 10, then 20, then 120, while 100 stays put.
  Matrix4x4 to, back, first;
  MatrixTranslation(to, -cx, -cy, 0.0f);
  MatrixTranslation(back, cx, cy, 0.0f);
  MatrixMultiply(first, to, middle);
  return MatrixMultiply(out, first, back);
}
}  // namespace

Matrix4x4& MatrixScalingAtCenter(Matrix4x4& out, float sx, float sy, float sz, int width, int height) {
  // The cast comes before the division so that an odd size keeps its half: width 5 gives 2.5.
  return MatrixScalingAtPoint(out, sx, sy, sz, static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
}

Matrix4x4& MatrixScalingAtPoint(Matrix4x4& out, float sx, float sy, float sz, float cx, float cy) {
  Matrix4x4 scaling;
  MatrixScaling(scaling, sx, sy, sz);
  return AroundPoint(out, scaling, cx, cy);
}

Matrix4x4& MatrixRotationAtCenter(Matrix4x4& out, float ax, float ay, float az, int width, int height) {
  Matrix4x4 rotation;
  MatrixRotation(rotation, ax, ay, az);
  return AroundPoint(out, rotation, static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
}

Matrix4x4& MatrixLookAt(Matrix4x4& out, const Vector3& eye, const Vector3& at, const Vector3& up) {
  Vector3 x, y, z;
  // z points from the eye to the target. If the two coincide, or up is parallel to z, the cross
  // product is zero and the axes collapse to zero vectors.
  Vector3Normalize(z, Vector3(at.x - eye.x, at.y - eye.y, at.z - eye.z));
  Vector3Cross(x, up, z);
  Vector3Normalize(x, x);
  // No normalising is needed here, since z and x are already perpendicular unit vectors.
  Vector3Cross(y, z, x);
  // The axes stand in columns, and the last row moves the eye to the origin: its x becomes dot(x,
  // eye) - dot(x, eye) = 0.
  return out.Set(x.x, y.x, z.x, 0.0f,  //
                 x.y, y.y, z.y, 0.0f,  //
                 x.z, y.z, z.z, 0.0f,  //
                 -Vector3Dot(x, eye), -Vector3Dot(y, eye), -Vector3Dot(z, eye), 1.0f);
}

Matrix4x4& MatrixPerspective(Matrix4x4& out, float zNear, float zFar, float fovY, int width, int height) {
  const float h = 1.0f / std::tan(fovY * 0.5f);
  // Depth after the divide by w runs from 0 at zNear to 1 at zFar, which must differ. For 1 and
  // 101, q = 1.01: z = 101 gives (102.01 - 1.01) / 101 = 1.
  const float q = zFar / (zFar - zNear);
  out = Matrix4x4();
  out.m[0] = h * static_cast<float>(width) / static_cast<float>(height);
  out.m[5] = h;
  out.m[10] = q;
  out.m[11] = 1.0f;
  out.m[14] = -q * zNear;
  return out;
}

Vector3& Vector3Normalize(Vector3& out, const Vector3& v) {
  const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  const float length = squared == 0.0f ? 0.0f : std::sqrt(squared);
  if (length == 0.0f) {
    out = Vector3();
  } else {
    out = Vector3(v.x / length, v.y / length, v.z / length);
  }
  return out;
}

Vector3& Vector3Cross(Vector3& out, const Vector3& a, const Vector3& b) {
  // The result is complete before out is written, which is what lets out be a or b.
  const Vector3 r(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  out = r;
  return out;
}

float Vector3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace VaduZiriZOV4er::Base::Math
