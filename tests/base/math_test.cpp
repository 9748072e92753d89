/*
 * Checks the counters, the random generator, the sine table and the matrix helpers against worked
 * values or against a second calculation made here. Reference rebuilds the expected random
 * sequence, while the rotation helpers and Transform give the matrix tests an independent result.
 * Matrices multiply row vectors and keep the translation in m[12] to m[14], so the left factor of
 * a product acts first. Results that must be bit-exact are compared with EXPECT_EQ, and those
 * carrying trigonometric rounding with a tolerance.
 */
#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "base/math/random.h"
#include "base/math/sin_table.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Math;

// ---- counters ----

std::vector<std::int32_t> Walk(ICounter& counter) {
  std::vector<std::int32_t> values;
  // N steps have N + 1 positions, as both the start and the end value belong to the walk.
  for (std::int32_t s = 0; s <= counter.GetStepCount(); ++s) values.push_back(counter.SetStep(s));
  return values;
}

using CounterFactory = std::function<std::unique_ptr<ICounter>()>;
// Gives a factory instead of a counter, so that a table entry can be copied and each case starts
// with a fresh object of its own type.
template <class T>
CounterFactory Make() {
  return [] { return std::make_unique<T>(); };
}

// The sign of the step count picks the curve and its magnitude the length. At step 1 of 4 over 0
// to 100, quadratic gives 100 * (1/4)^2 = 6.25, so 6; reversed it gives 100 * (1 - (3/4)^2) =
// 43.75, so 43. The log values follow log(step + 1) / log(steps + 1): log 2 / log 5 = 0.4307, so
// 43. The sine values follow a quarter wave: sin 22.5° = 0.3827, so 38. Linear has no separate
// reversed form.
TEST(CounterTest, CurvesStepByStep) {
  struct Case {
    const char* name;
    CounterFactory make;
    std::int32_t start, end, steps;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {"linear", Make<CLinearCounter>(), 0, 100, 3, {0, 33, 66, 100}},
      {"linear down", Make<CLinearCounter>(), 100, 0, 3, {100, 67, 34, 0}},  // division toward zero
      {"linear negative steps", Make<CLinearCounter>(), 0, 100, -3, {0, 33, 66, 100}},
      {"quadratic", Make<CQuadraticCounter>(), 0, 100, 4, {0, 6, 25, 56, 100}},
      {"quadratic reversed", Make<CQuadraticCounter>(), 0, 100, -4, {0, 43, 75, 93, 100}},
      {"log", Make<CLogCounter>(), 0, 100, 4, {0, 43, 68, 86, 100}},
      {"log reversed", Make<CLogCounter>(), 0, 100, -4, {0, 13, 31, 56, 100}},
      {"log down", Make<CLogCounter>(), 255, 0, 6, {255, 164, 111, 73, 44, 20, 0}},
      {"sine", Make<CSinCounter>(), 0, 100, 4, {0, 38, 70, 92, 100}},
      {"sine reversed", Make<CSinCounter>(), 0, 100, -4, {0, 7, 29, 61, 100}},
      {"sine down", Make<CSinCounter>(), 100, -100, 5, {100, 38, -17, -61, -90, -100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ICounter> counter = c.make();
    counter->Set(c.start, c.end, c.steps);
    EXPECT_EQ(counter->GetStepCount(), static_cast<std::int32_t>(c.values.size()) - 1);
    EXPECT_EQ(Walk(*counter), c.values);
  }
}

TEST(CounterTest, VolumeCurveFirstStep) {
  CLogCounter volume;
  // On the log curve the first of 1000 steps already covers log 2 / log 1001 = 0.1003 of the
  // range, about 1003 of the 10000.
  volume.Set(-10000, 0, 1000);
  EXPECT_EQ(volume.SetStep(1), -8996);  // -8996.71 truncated toward zero
}

TEST(CounterTest, StepControlOnEveryKind) {
  // The base class is listed as well, because the stepping rules below hold whatever the curve is.
  const CounterFactory kinds[] = {Make<CCounterBase>(), Make<CLinearCounter>(), Make<CQuadraticCounter>(),
                                  Make<CLogCounter>(), Make<CSinCounter>()};
  for (const CounterFactory& make : kinds) {
    std::unique_ptr<ICounter> counter = make();
    SCOPED_TRACE(typeid(*counter).name());
    // Zero steps become one: start at step 0, end at step 1.
    counter->Set(0, 100, 0);
    EXPECT_EQ(counter->GetStepCount(), 1);
    EXPECT_TRUE(counter->IsBegin());
    EXPECT_EQ(counter->GetValue(), 0);
    counter->Next();
    EXPECT_TRUE(counter->IsEnd());
    EXPECT_EQ(counter->GetValue(), 100);

    counter->Set(-20, 80, 10);
    EXPECT_EQ(counter->GetStart(), -20);
    EXPECT_EQ(counter->GetEnd(), 80);
    counter->Back();  // at the beginning: nothing
    EXPECT_EQ(counter->GetStep(), 0);
    EXPECT_EQ(counter->GetValue(), -20);
    // The value at step 5 depends on the curve, so it is taken from the counter itself and
    // compared with step -5, which must count as step 5.
    const std::int32_t five = counter->SetStep(5);
    EXPECT_EQ(counter->SetStep(-5), five);
    EXPECT_EQ(counter->GetStep(), 5);
    EXPECT_EQ(counter->SetStep(11), 80);  // clamped to the end
    EXPECT_EQ(counter->GetStep(), 10);
    counter->Next();  // at the end: nothing
    EXPECT_EQ(counter->GetStep(), 10);
    counter->Back();
    EXPECT_EQ(counter->GetStep(), 9);
    // The value reached by Back must equal the one set directly. The counter already stands at 9,
    // so the order in which the two arguments are evaluated does not matter.
    EXPECT_EQ(counter->GetValue(), counter->SetStep(9));
  }
}

TEST(CounterTest, ExtremeRangesStayDefined) {
  // Values far apart and huge step counts must not overflow into undefined behaviour.
  CLinearCounter linear;
  // The distance between these ends is 2^32 - 1, which does not fit in 32 signed bits, and it is
  // still to be scaled by the step.
  linear.Set(INT32_MIN, INT32_MAX, 0x7FFFFFFF);
  linear.SetStep(0x40000000);
  CQuadraticCounter quadratic;
  // The magnitude of INT32_MIN is one more than INT32_MAX, so the step count is expected to settle
  // at INT32_MAX.
  quadratic.Set(INT32_MAX, INT32_MIN, INT32_MIN);
  EXPECT_EQ(quadratic.GetStepCount(), INT32_MAX);
  quadratic.SetStep(100000);
  EXPECT_EQ(quadratic.SetStep(INT32_MAX), INT32_MIN);
}

// ---- random numbers ----

// The 1998 MT19937 reference: the state filled by its seeding (sgenrand), then the standard library's
// twister from that state.
std::mt19937 Reference(std::uint32_t seed) {
  std::ostringstream state;
  std::uint32_t x = seed;
  // Each state word joins the upper halves of two successive values of the generator x = 69069 * x
  // + 1, the first on top and the second moved down by 16 bits. The arithmetic relies on unsigned
  // wrap-around.
  for (int i = 0; i < 624; ++i) {
    std::uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= (x & 0xFFFF0000u) >> 16;
    x = 69069u * x + 1u;
    state << word << ' ';
  }
  // The trailing number is the read position in the library's text form of the engine. At 624
  // every word counts as used, so the first draw renews the state.
  state << 624;
  std::mt19937 engine;
  std::istringstream in(state.str());
  in >> engine;
  return engine;
}

TEST(RandomTest, MatchesTheReferenceForSeveralSeeds) {
  for (std::uint32_t seed : {4357u, 0u, 1u, 0xFFFFFFFFu, 19650218u}) {
    SCOPED_TRACE(seed);
    std::mt19937 reference = Reference(seed);
    CRandom random;
    random.SetSeed(seed);
    // The state is renewed every 624 draws, so 2000 draws also cover three later renewals.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(random.GenRand(), reference()) << i;
  }
  // Not the seeding of the standard library's engine (the 2002 initialisation).
  CRandom random;
  random.SetSeed(4357);
  EXPECT_NE(random.GenRand(), std::mt19937(4357)());
}

TEST(RandomTest, SeedsFromTheClockAndDrawsModulo) {
  // Created before the generator, which takes its seed, 777, from this clock.
  orvane_test::FakeClock clock(777);
  CRandom fromClock;
  std::mt19937 reference = Reference(777);
  EXPECT_EQ(fromClock.GenRand(), reference());
  EXPECT_EQ(fromClock.GetRandom(0), 0u);  // draws nothing
  // If GetRandom(0) had consumed a number, the two sequences would be one apart from here and the
  // next comparison would fail.
  const std::uint32_t next = reference();
  EXPECT_EQ(fromClock.GetRandom(1000), next % 1000);
  EXPECT_EQ(fromClock.GetRandom(1), 0u);
}

// ---- sine table ----

TEST(SinTableTest, EntriesAndLookups) {
  // A full turn has 512 entries and 65536 stands for 1.0. Entries are cut toward zero: index 64 is
  // 45°, 0.70710678 * 65536 = 46340.95, stored as 46340.
  const struct {
    int index;
    std::int32_t value;
  } entries[] = {{0, 0}, {64, 46340}, {128, 65536}, {192, 46340}, {256, 0}, {320, -46340}, {384, -65536}, {511, -804}};
  for (const auto& e : entries) EXPECT_EQ(CSinTable::GetTable()[e.index], e.value) << e.index;
  EXPECT_EQ(CSinTable::Sin(128 + 512), 1.0f);  // angles wrap at a full turn
  EXPECT_EQ(CSinTable::Cos(0), 1.0f);
  EXPECT_EQ(CSinTable::Cos(-128), 0.0f);
  EXPECT_EQ(CSinTable::Cos(256), -1.0f);
}

// The cosine of an angle is the sine entry 128 further on, wrapped to 512. Angle 1 reads entry
// 129, which holds 65531, and so does -511, because -511 + 128 = -383 wraps to 129. Angle 129
// reads entry 257, which holds -804.
TEST(SinTableTest, CosLookupReadsTheTruncatedTableAQuarterAhead) {
  const struct {
    int angle;
    float value;
  } cases[] = {{0, 1.0f},           {128, 0.0f},           {256, -1.0f},        {384, 0.0f},
               {-128, 0.0f},        {1, 65531.0f / 65536}, {129, -804.0f / 65536}, {-511, 65531.0f / 65536},
               {512 + 129, -804.0f / 65536}};
  for (const auto& c : cases) EXPECT_EQ(CosLookup(c.angle), c.value) << c.angle;
  // The stride of 37 samples negative angles and angles beyond a full turn, which must all wrap
  // alike.
  for (int a = -600; a < 600; a += 37) EXPECT_EQ(CosLookup(512 + a), CosLookup(a)) << a;
  EXPECT_EQ(CosLookup(-128), CosLookup(384));
}

// ---- matrices ----

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-6f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// In the row-vector layout a positive angle turns +y towards +z here, +z towards +x in RotationY
// and +x towards +y in RotationZ.
Matrix4x4 RotationX(float a) {
  Matrix4x4 r;
  return r.Set(1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1);
}
Matrix4x4 RotationY(float a) {
  Matrix4x4 r;
  return r.Set(std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1);
}
Matrix4x4 RotationZ(float a) {
  Matrix4x4 r;
  return r.Set(std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// v x M for a point (w = 1).
Vector3 Transform(const Vector3& v, const Matrix4x4& m) {
  // The resulting w is not computed, so this suits translations, scalings, rotations and views but
  // not a projection.
  return Vector3(v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12],
                 v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
                 v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]);
}

TEST(MatrixTest, RotationIsRollThenPitchThenYaw) {
  const float angles[][3] = {{0.3f, -1.2f, 2.0f}, {1.5f, 0.25f, -0.7f}, {0, 0, 0}, {-3.0f, 3.0f, 0.5f}};
  for (const auto& a : angles) {
    Matrix4x4 rotation, zx, expected;
    MatrixRotation(rotation, a[0], a[1], a[2]);
    // The three angles are turns about x, y and z in that order. They are applied as z, x, y, from
    // left to right in the product.
    MatrixMultiply(zx, RotationZ(a[2]), RotationX(a[0]));
    MatrixMultiply(expected, zx, RotationY(a[1]));
    ExpectNear(rotation, expected);
  }
}

TEST(MatrixTest, BasicTransformsAndProducts) {
  Matrix4x4 identity, t, s, product;
  // A default matrix is all zero, not the identity, so one must be set before it is used as a
  // factor.
  EXPECT_EQ(Matrix4x4().m[0], 0.0f);
  MatrixIdentity(identity);
  MatrixTranslation(t, 3, 4, 5);
  EXPECT_EQ(t.m[12], 3.0f);
  EXPECT_EQ(t.m[13], 4.0f);
  EXPECT_EQ(t.m[14], 5.0f);
  MatrixScaling(s, 2, 3, 4);
  MatrixMultiply(product, s, t);  // scale, then move
  // (1, 1, 1) is scaled to (2, 3, 4) and then moved to (5, 7, 9). The other order would give x =
  // (1 + 3) * 2 = 8.
  const Vector3 p = Transform(Vector3(1, 1, 1), product);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 7.0f);
  EXPECT_EQ(p.z, 9.0f);
  MatrixMultiply(product, identity, t);
  ExpectNear(product, t, 0.0f);
}

TEST(MatrixTest, EqualsComparesEveryElementExactly) {
  Matrix4x4 identity, t, product, nudged;
  MatrixIdentity(identity);
  MatrixTranslation(t, 10, 20, 0);
  MatrixMultiply(product, identity, t);
  EXPECT_TRUE(MatrixEquals(product, t));
  EXPECT_FALSE(MatrixEquals(identity, t));
  for (int i = 0; i < 16; ++i) {
    nudged = t;
    // Moves the element to the neighbouring float, the smallest change there is. No element of t
    // equals 2, so the value does change.
    nudged.m[i] = std::nextafter(nudged.m[i], 2.0f);
    EXPECT_FALSE(MatrixEquals(nudged, t)) << "element " << i;
  }
  nudged = t;
  // Negative zero has other bits than the 0 in t but compares equal to it, so the matrices must be
  // compared as floats and not byte by byte.
  nudged.m[14] = -0.0f;
  EXPECT_TRUE(MatrixEquals(nudged, t));
}

TEST(MatrixTest, ScalingAndRotationAboutAPointKeepThatPoint) {
  Matrix4x4 m;
  // The last two arguments are a width and a height, so the fixed point is (400, 300). The origin
  // goes to (0 - 400) * 2 + 400 = -400 and (0 - 300) * 3 + 300 = -600.
  MatrixScalingAtCenter(m, 2, 3, 1, 800, 600);
  Vector3 c = Transform(Vector3(400, 300, 0), m);
  EXPECT_EQ(c.x, 400.0f);
  EXPECT_EQ(c.y, 300.0f);
  Vector3 corner = Transform(Vector3(0, 0, 0), m);
  EXPECT_EQ(corner.x, -400.0f);
  EXPECT_EQ(corner.y, -600.0f);

  // Here the last two arguments are the fixed point itself: x becomes (30 - 10) * 0.5 + 10 = 20.
  MatrixScalingAtPoint(m, 0.5f, 0.5f, 1, 10, 20);
  c = Transform(Vector3(30, 40, 0), m);
  EXPECT_EQ(c.x, 20.0f);
  EXPECT_EQ(c.y, 30.0f);

  MatrixRotationAtCenter(m, 0, 0, 1.5707963f, 100, 50);
  c = Transform(Vector3(50, 25, 0), m);
  EXPECT_NEAR(c.x, 50.0f, 1e-4f);
  EXPECT_NEAR(c.y, 25.0f, 1e-4f);
  corner = Transform(Vector3(60, 25, 0), m);  // 10 to the right turns to 10 along +y
  EXPECT_NEAR(corner.x, 50.0f, 1e-4f);
  EXPECT_NEAR(corner.y, 35.0f, 1e-4f);
}

TEST(MatrixTest, LookAtAndPerspective) {
  Matrix4x4 view;
  MatrixLookAt(view, Vector3(0, 0, -10), Vector3(0, 0, 0), Vector3(0, 1, 0));
  Matrix4x4 expected;
  // The eye at z = -10 has to land on the origin, hence the translation of +10 along z.
  expected.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
  ExpectNear(view, expected);
  MatrixLookAt(view, Vector3(5, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
  const Vector3 origin = Transform(Vector3(0, 0, 0), view);
  EXPECT_NEAR(origin.z, 5.0f, 1e-6f);  // the target lies ahead along +z
  EXPECT_NEAR(origin.x, 0.0f, 1e-6f);

  Matrix4x4 projection;
  MatrixPerspective(projection, 1.0f, 100.0f, 3.14159265f / 4, 800, 600);
  EXPECT_FLOAT_EQ(projection.m[0], projection.m[5] * 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(projection.m[5], 1.0f / std::tan(3.14159265f / 8));
  // Depth comes from m[10], m[14] and a w equal to the view z. At the near plane it is (100 - 100)
  // / 99 = 0, and at the far plane (10000 - 100) / 99 / 100 = 1.
  EXPECT_FLOAT_EQ(projection.m[10], 100.0f / 99.0f);
  EXPECT_EQ(projection.m[11], 1.0f);
  EXPECT_FLOAT_EQ(projection.m[14], -100.0f / 99.0f);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(projection.m[i], 0.0f) << i;
}

TEST(MatrixTest, VectorHelpers) {
  Vector3 v(3, 0, 4);
  Vector3Normalize(v, v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  // Filled with fives first, so a call that left the result untouched would be noticed. A vector
  // of length zero must give zero and not a division by zero.
  Vector3 zero(5, 5, 5);
  Vector3Normalize(zero, Vector3());
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  Vector3 a(1, 0, 0), b(0, 1, 0);
  Vector3Cross(a, a, b);  // the result may overwrite an operand
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(a.y, 0.0f);
  EXPECT_EQ(a.z, 1.0f);
}

}  // namespace
