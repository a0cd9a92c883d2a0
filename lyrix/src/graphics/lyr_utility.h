#pragma once

// Camera animation helpers: an ease-in/ease-out curve, camera frame <-> rotation matrix <->
// quaternion, spherical interpolation, and a blocking smooth camera transition.
// Matrices are 16 doubles, element 4·i + j at row i, column j; quaternions are x, y, z, w.

#include "corelib/lyr_export.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

namespace LYR {

class Camera;
class Object;

class LYR_API Utility
{
public:
    Utility() = delete;

    // Eased progress at time t of a move that accelerates during a, runs evenly during b and
    // slows down during c (normally a + b + c = 1); at most 1. Single precision throughout.
    [[nodiscard]] static float EaseInEaseOut(float t, float a, float b, float c);

    // Camera frame whose viewing direction is p - q: rows x, y (up), z and the translation.
    static void GetMatrixFromCamera(MbVector3D p, MbVector3D q, MbVector3D up, MbVector3D translation,
                                    double matrix[16]);
    static void MatrixToQuaternion(const double matrix[16], double quaternion[4]);
    static void QuaternionToMatrix(const double quaternion[4], double matrix[16]);
    // Spherical interpolation from t = 0 (from) to t = 1 (to); it does not pick the shorter arc.
    static void TransitionQuaternion(const double from[4], const double to[4], float t, double result[4]);

    // Moves camera from one viewpoint to the other over duration seconds, sending object (when
    // not null) a draw event after every step, and returns once camera is at the destination.
    // Runs on the calling thread without returning to its event loop.
    // camera must not be null (asserts).
    static void SmoothTransition(const Camera& from, const Camera& to, Camera* camera, Object* object,
                                 float duration);
    static void SmoothTransition(const MbCartPoint3D& fromPosition, const MbCartPoint3D& fromTarget,
                                 const MbVector3D& fromUp, const MbCartPoint3D& toPosition,
                                 const MbCartPoint3D& toTarget, const MbVector3D& toUp, Camera* camera,
                                 Object* object, float duration);
};

} // namespace LYR
