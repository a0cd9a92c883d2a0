// The camera's model-view beside Qt's QMatrix4x4::lookAt on the same eyes, targets and ups.

#include "graphics/lyr_camera.h"

#include <QMatrix4x4>
#include <QVector3D>

#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <random>

TEST(CameraBesideQt, ModelViewIsLookAt)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    int checked = 0;
    while (checked < 300) {
        const MbCartPoint3D eye(coordinate(random), coordinate(random), coordinate(random));
        const MbCartPoint3D target(coordinate(random), coordinate(random), coordinate(random));
        const MbVector3D up(coordinate(random), coordinate(random), coordinate(random));
        MbVector3D forward = target - eye;
        forward.Normalize();
        MbVector3D unitUp = up;
        unitUp.Normalize();
        // Inside the 0.01 band the camera keeps the up vector as given; lookAt does not.
        const double alpha = std::acos(std::clamp(-(forward * unitUp), -1.0, 1.0)) - Math::PI / 2;
        if (std::fabs(alpha) < 0.0101 || eye.DistanceToPoint(target) < 0.1)
            continue;
        ++checked;
        const LYR::Camera camera(eye, target, up);
        QMatrix4x4 lookAt;
        lookAt.lookAt(QVector3D(eye.x, eye.y, eye.z), QVector3D(target.x, target.y, target.z),
                      QVector3D(up.x, up.y, up.z));
        // Qt's column-major floats are our row-vector rows.
        const MbMatrix3D mv = camera.GetModelViewMatrix();
        const float* q = lookAt.constData();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(mv.GetData()[k], q[k], 1e-4) << k << " " << ::testing::PrintToString(camera);
    }
}
