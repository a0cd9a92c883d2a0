/*
 * Moves a camera smoothly between two viewpoints and holds the easing and quaternion arithmetic
 * for it. SmoothTransition turns both camera frames into quaternions, then loops: it reads the
 * clock, eases the elapsed fraction, interpolates rotation, target and distance, sets the camera
 * and has the object draw. When viewing direction and up vector stay the same, it shifts the
 * position along a straight line instead. The state shared between calls is the clock, an atomic
 * function pointer replaced through lyr_SetAnimationClock.
 */
#include "graphics/lyr_utility.h"
#include "graphics/lyr_utility_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_camera.h"

#include <w32/sysinfo.h>

#include <zyn/constants.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace LYR {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t lyr_PerformanceClock()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    // A failed call or a zero frequency falls through to the steady clock, which also keeps f from
    // being a zero divisor.
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&counter)) {
        const std::int64_t f = frequency.QuadPart;
        const std::int64_t c = counter.QuadPart;
        // Whole seconds and the remainder are converted apart, because c times a billion would
        // overflow 64 bits: at 10 MHz after about 922 seconds of counting. With f = 10000000 and c
        // = 25000005 the sum is 2000000000 + 500000500 ns.
        return (c / f) * kNanosecondsPerSecond +
               static_cast<std::int64_t>(static_cast<double>(c % f) * 1e9 / static_cast<double>(f));
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<detail::AnimationClock> g_animationClock{nullptr};

std::int64_t lyr_AnimationNow()
{
    // Loaded once, so the pointer tested is the pointer called even if another thread swaps it in
    // between.
    const detail::AnimationClock clock = g_animationClock.load(std::memory_order_acquire);
    return clock ? clock() : lyr_PerformanceClock();
}

// Straight to the handler: the application's event listeners are not asked.
void lyr_SendDrawEvent(Object* object)
{
    if (!object)
        return;
    DrawEvent event(IntRect(0, 0, -1, -1));
    object->OnEvent(&event);
}

} // namespace

namespace detail {

AnimationClock lyr_SetAnimationClock(AnimationClock clock)
{
    return g_animationClock.exchange(clock, std::memory_order_acq_rel);
}

} // namespace detail

float Utility::EaseInEaseOut(float t, float a, float b, float c)
{
    // v is the speed of the even phase, chosen so that the whole distance v * (a / 2 + b + c / 2)
    // is 1. For a = c = 0.49 and b = 0.02 it is about 1.961, and t = 0.5 gives 0.0196 + 0.4804 =
    // 0.5. Both a and c are divisors and must not be zero.
    const float v = 2.0f / (2.0f * b + a + c);
    float r;
    if (t <= a) {
        r = t * t * 0.5f * v / a;
    } else if (t <= a + b) {
        r = (t - a) * v + a * a * 0.5f * v / a;
    } else {
        const float u = t - (a + b);
        // The speed falls linearly to zero at u = c, where this phase has added c * v / 2. Beyond
        // that the parabola turns back, so t must not exceed a + b + c.
        r = a * a * 0.5f * v / a + b * v + (1.0f - u * 0.5f / c) * u * v;
    }
    return std::min(1.0f, r);
}

void Utility::GetMatrixFromCamera(MbVector3D p, MbVector3D q, MbVector3D up, MbVector3D translation,
                                  double matrix[16])
{
    MbVector3D z = p - q;
    z.Normalize();
    up.Normalize();
    // The cross products are not normalized again, so up has to be perpendicular to p - q; a
    // tilted up would make x and y shorter than 1 and the matrix no pure rotation.
    const MbVector3D x = up | z;
    const MbVector3D y = z | x;
    const MbVector3D rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        matrix[4 * i + 0] = rows[i].x;
        matrix[4 * i + 1] = rows[i].y;
        matrix[4 * i + 2] = rows[i].z;
        matrix[4 * i + 3] = 0.0;
    }
    matrix[12] = translation.x;
    matrix[13] = translation.y;
    matrix[14] = translation.z;
    matrix[15] = 1.0;
}

void Utility::MatrixToQuaternion(const double m[16], double quaternion[4])
{
    const double trace = m[0] + m[5] + m[10];
    double q[4];
    // For a rotation the trace is 4w² - 1, so s is 2w here and large enough to divide by.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0);
        q[3] = 0.5 * s;
        const double s2 = 0.5 / s;
        q[0] = (m[6] - m[9]) * s2;
        q[1] = (m[8] - m[2]) * s2;
        q[2] = (m[1] - m[4]) * s2;
    } else {
        static const int kNext[3] = {1, 2, 0};
        // With a small w the largest diagonal element picks the component to solve for first,
        // which keeps s away from zero. A half turn about y has the diagonal (-1, 1, -1): i
        // becomes 1, s is 2 and the result is (0, 1, 0, 0).
        int i = m[5] > m[0] ? 1 : 0;
        if (m[10] > m[5 * i])
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        const double s = static_cast<float>(std::sqrt(m[5 * i] - (m[5 * j] + m[5 * k]) + 1.0));
        q[i] = 0.5 * s;
        const double s2 = 0.5 / s;
        q[3] = (m[4 * j + k] - m[4 * k + j]) * s2;
        q[j] = (m[4 * i + j] + m[4 * j + i]) * s2;
        q[k] = (m[4 * i + k] + m[4 * k + i]) * s2;
    }
    std::copy(q, q + 4, quaternion);
}

void Utility::QuaternionToMatrix(const double quaternion[4], double m[16])
{
    const double x = quaternion[0], y = quaternion[1], z = quaternion[2], w = quaternion[3];
    // Dividing by the squared length lets the quaternion have any length except zero.
    const double s = 2.0 / (x * x + y * y + z * z + w * w);
    double rows[16];
    const auto setRow = [&rows](int row, double a, double b, double c, double d) {
        rows[4 * row + 0] = a;
        rows[4 * row + 1] = b;
        rows[4 * row + 2] = c;
        rows[4 * row + 3] = d;
    };
    setRow(0, 1.0 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0.0);
    setRow(1, s * (x * y - w * z), 1.0 - s * (x * x + z * z), s * (y * z + w * x), 0.0);
    setRow(2, s * (x * z + w * y), s * (y * z - w * x), 1.0 - s * (x * x + y * y), 0.0);
    setRow(3, 0.0, 0.0, 0.0, 1.0);
    std::copy(rows, rows + 16, m);
}

void Utility::TransitionQuaternion(const double from[4], const double to[4], float t, double result[4])
{
    const double cosine = from[0] * to[0] + from[1] * to[1] + from[2] * to[2] + from[3] * to[3];
    double r[4];
    if (1.0 + cosine > 1e-10) {
        double s0, s1;
        // Both tests together keep acos strictly inside -1 to 1 even when rounding pushes the
        // cosine past an end. Nearly equal quaternions are blended linearly, since sinOmega would
        // approach zero as a divisor. The inputs are expected to have unit length.
        if (1.0 - cosine > 1e-10) {
            const double omega = std::acos(cosine);
            const double sinOmega = std::sin(omega);
            s0 = std::sin((1.0 - t) * omega) / sinOmega;
            s1 = std::sin(t * omega) / sinOmega;
        } else {
            s0 = 1.0 - t;
            s1 = t;
        }
        for (int i = 0; i < 4; ++i)
            r[i] = s0 * from[i] + s1 * to[i];
    } else {
        // Opposite quaternions: go through one perpendicular to from.
        const double perpendicular[4] = {-from[1], from[0], -from[3], from[2]};
        const double s0 = static_cast<float>(std::sin((1.0 - t) * Math::PI / 2.0));
        const double s1 = static_cast<float>(std::sin(t * Math::PI / 2.0));
        for (int i = 0; i < 3; ++i)
            r[i] = s1 * perpendicular[i] + s0 * from[i];
        r[3] = perpendicular[3];
    }
    std::copy(r, r + 4, result);
}

void Utility::SmoothTransition(const Camera& from, const Camera& to, Camera* camera, Object* object, float duration)
{
    SmoothTransition(from.GetPosition(), from.GetTargetPosition(), from.GetUpVector(), to.GetPosition(),
                     to.GetTargetPosition(), to.GetUpVector(), camera, object, duration);
}

void Utility::SmoothTransition(const MbCartPoint3D& fromPosition, const MbCartPoint3D& fromTarget,
                               const MbVector3D& fromUp, const MbCartPoint3D& toPosition,
                               const MbCartPoint3D& toTarget, const MbVector3D& toUp, Camera* camera,
                               Object* object, float duration)
{
    LYR_ASSERT(camera != nullptr);

    Camera start;
    start.SetPosition(fromPosition);
    start.SetPositionTarget(fromTarget);
    start.SetUpVector(fromUp);
    Camera end;
    end.SetPosition(toPosition);
    end.SetPositionTarget(toTarget);
    end.SetUpVector(toUp);
    // Nothing to animate between equal viewpoints: the object still gets one draw event.
    if (start == end) {
        lyr_SendDrawEvent(object);
        return;
    }

    MbVector3D dFrom = fromTarget - fromPosition;
    MbVector3D dTo = toTarget - toPosition;
    // The lengths are read before both vectors are normalized; afterwards the viewing distances
    // would be lost.
    const double lenFrom = dFrom.Length();
    const float lenDelta = static_cast<float>(dTo.Length() - lenFrom);
    dFrom.Normalize();
    dTo.Normalize();

    const double kSame = 0.0001f;
    // Only a change of direction or up vector needs quaternions. If both differ by less than
    // 0.0001, the move is a plain shift.
    const bool rotating = !((dFrom - dTo).Length() < kSame && (toUp - fromUp).Length() < kSame);
    double q1[4] = {0.0, 0.0, 0.0, 1.0};
    double q2[4] = {0.0, 0.0, 0.0, 1.0};
    MbVector3D positionDelta;
    if (rotating) {
        double m[16];
        // Target goes in as p and position as q, so the z row is the viewing direction that the
        // loop reads back.
        GetMatrixFromCamera(MbVector3D(fromTarget), MbVector3D(fromPosition), fromUp, MbVector3D(), m);
        MatrixToQuaternion(m, q1);
        GetMatrixFromCamera(MbVector3D(toTarget), MbVector3D(toPosition), toUp, MbVector3D(), m);
        MatrixToQuaternion(m, q2);
        // q and -q stand for the same rotation, but TransitionQuaternion would travel differently
        // to each. With q1 = (0, 0, 0, 1) and q2 = (0, 0, 0, -1), minus is 4 and plus is 0, so q2
        // is negated.
        double minus = 0.0, plus = 0.0;
        for (int i = 0; i < 4; ++i) {
            minus += (q2[i] - q1[i]) * (q2[i] - q1[i]);
            plus += (q2[i] + q1[i]) * (q2[i] + q1[i]);
        }
        // The shorter of the two arcs.
        if (minus > plus) {
            for (double& component : q2)
                component = -component;
        }
    } else {
        positionDelta = toPosition - fromPosition;
    }
    const MbVector3D targetDelta = toTarget - fromTarget;

    // Time is taken from this transition's own start, in double precision, so the steps do not
    // coarsen with the uptime of the process. The first step already lies 0.1 s into the move.
    const std::int64_t startTime = lyr_AnimationNow();
    // There is no wait between steps: the time spent drawing sets the frame rate, and slow frames
    // mean fewer steps, not a longer move. With a positive duration, a replacement clock must
    // advance or the loop does not end.
    for (;;) {
        const double elapsed = static_cast<double>(lyr_AnimationNow() - startTime) / 1e9 + 0.1;
        // A duration that is not positive means "at once".
        const double fraction = duration > 0.0f ? elapsed / duration : 1.0;
        const float t = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
        const float e = std::clamp(EaseInEaseOut(t, 0.49f, 0.02f, 0.49f), 0.0f, 1.0f);

        if (rotating) {
            const MbCartPoint3D target = fromTarget + targetDelta * e;
            double q[4];
            TransitionQuaternion(q1, q2, e, q);
            // The same formulas as rows 1 and 2 of QuaternionToMatrix, which are the up vector and
            // the viewing direction; keep both places in step.
            const double x = q[0], y = q[1], z = q[2], w = q[3];
            const double s = 2.0 / (x * x + y * y + z * z + w * w);
            const MbVector3D up(s * (x * y - w * z), 1.0 - s * (x * x + z * z), s * (y * z + w * x));
            const MbVector3D direction(s * (x * z + w * y), s * (y * z - w * x), 1.0 - s * (x * x + y * y));
            const double distance = lenFrom + lenDelta * e;
            camera->Init(target - direction * distance, up);
        } else {
            camera->Init(fromPosition + positionDelta * e);
        }
        camera->InitTarget(fromTarget + targetDelta * e);
        lyr_SendDrawEvent(object);
        // Slightly below 1, so that single precision rounding in the curve cannot keep the loop
        // running.
        if (e >= 0.99999f)
            break;
    }

    // Sets the exact destination, free of the rounding and of the small remainder the loop may
    // leave.
    camera->Init(toPosition, toTarget, toUp);
    lyr_SendDrawEvent(object);
}

} // namespace LYR
