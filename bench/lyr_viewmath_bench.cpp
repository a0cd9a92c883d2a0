// View maths of lyrix: frustum classification of boxes beside the same six-plane test on flat
// arrays, and window/world conversions beside Mesa's GLU and Qt 5's QVector3D, on the same inputs.

#include "bench_support.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_frustum.h"
#include "graphics/lyr_viewmath.h"

#include <QMatrix4x4>
#include <QRect>
#include <QVector3D>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using zv::bench::Clock;

// The label classification_box_1M in main spells this count out, so the two have to change
// together. At six doubles per box the flat array takes 48 MB.
constexpr int kBoxes = 1000000;
constexpr int kPoints = 200000;

// Timed loops leave their results here. A volatile write is an observable effect, so the compiler
// cannot discard a loop whose counts or sum would otherwise go unused.
volatile double g_sink = 0.0;

// The projection glFrustum builds, as our row-vector matrix.
MbMatrix3D lyr_BenchFrustumMatrix(double l, double r, double b, double t, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, 2 * n / (r - l));
    m.SetEl(1, 1, 2 * n / (t - b));
    m.SetEl(2, 0, (r + l) / (r - l));
    m.SetEl(2, 1, (t + b) / (t - b));
    m.SetEl(2, 2, -(f + n) / (f - n));
    // Puts -z into w, the perspective divisor. With n = 1 and f = 200, z = -1 gives 201/199 -
    // 400/199 = -1 over w = 1, and z = -200 gives 200 over w = 200, so the near and far planes
    // land on -1 and 1.
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2 * f * n / (f - n));
    // w must come from z alone, so its constant term is cleared whatever the constructor put
    // there. Elements not set in this function keep the constructor's values.
    m.SetEl(3, 3, 0.0);
    return m;
}

} // namespace

int main()
{
    // The fixed seed repeats the engine's sequence, so separate runs of one build work on the same
    // inputs.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-60.0, 60.0);
    std::uniform_real_distribution<double> size(0.1, 4.0);

    const LYR::Camera camera(MbCartPoint3D(10, 20, 80), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    const MbMatrix3D projection = lyr_BenchFrustumMatrix(-0.5, 0.5, -0.4, 0.4, 1.0, 200.0);
    const MbMatrix3D modelView = camera.GetModelViewMatrix();
    LYR::Frustum frustum;
    // With row vectors the model-view factor comes first. The combined matrix yields planes in
    // world space, where the boxes are given.
    frustum.UpdateFrustumPlanes(modelView * projection);

    std::vector<MbCube> boxes;
    std::vector<double> flat; // min x, y, z, max x, y, z per box
    boxes.reserve(kBoxes);
    flat.reserve(6 * kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        const MbCartPoint3D p(coordinate(random), coordinate(random), coordinate(random));
        // Each extent is at least 0.1, so p and q are a proper minimum and maximum corner for both
        // layouts.
        const MbCartPoint3D q(p.x + size(random), p.y + size(random), p.z + size(random));
        boxes.emplace_back(p, q);
        flat.insert(flat.end(), {p.x, p.y, p.z, q.x, q.y, q.z});
    }
    // Plane p takes elements 4p to 4p + 3, the normal and then the offset. They are copied from
    // the frustum so that both sides test against the same planes.
    double planes[24];
    for (unsigned i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k)
            planes[4 * i + k] = frustum.GetClippingPlane(i).data()[k];

    const auto ours = [&] {
        const Clock::time_point start = Clock::now();
        // The classification is used as the index, so ClassificationBox must return 0, 1 or 2.
        int counts[3] = {0, 0, 0};
        for (const MbCube& box : boxes)
            ++counts[frustum.ClassificationBox(box)];
        const Clock::time_point end = Clock::now();
        // Written after the clock has stopped. The weights make the sum depend on how the boxes
        // were classified, not just on how many there are.
        g_sink = g_sink + counts[0] + counts[1] * 2 + counts[2] * 3;
        return zv::bench::Ms(start, end);
    };
    const auto flatTest = [&] {
        const Clock::time_point start = Clock::now();
        int counts[3] = {0, 0, 0};
        for (std::size_t b = 0; b < flat.size(); b += 6) {
            const double* v = &flat[b];
            const double cx = (v[0] + v[3]) * 0.5, cy = (v[1] + v[4]) * 0.5, cz = (v[2] + v[5]) * 0.5;
            const double dx = v[3] - v[0], dy = v[4] - v[1], dz = v[5] - v[2];
            // Radius of the sphere through the box's corners: a box from (0, 0, 0) to (2, 2, 1)
            // has the diagonal 3 and so r = 1.5. Comparing d with r as a distance requires planes
            // with unit normals.
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5;
            int result = 0;
            for (int p = 0; p < 6; ++p) {
                const double* pl = &planes[4 * p];
                const double d = pl[0] * cx + pl[1] * cy + pl[2] * cz + pl[3];
                // For r = 1.5, d = 3 leaves the result alone, d = 1 marks the box as crossing (1),
                // and d = -2 settles it as outside (2). Outside ends the loop because it overrides
                // a crossing found earlier; 0 remains when the sphere is inside all six planes.
                if (std::fabs(d) > r) {
                    if (d <= 0.0) {
                        result = 2;
                        break;
                    }
                } else {
                    result = 1;
                }
            }
            ++counts[result];
        }
        const Clock::time_point end = Clock::now();
        g_sink = g_sink + counts[0] + counts[1] * 2 + counts[2] * 3;
        return zv::bench::Ms(start, end);
    };

    // Conversion inputs: window points inside a 1200 x 800 view and world points in front.
    const int viewport[4] = {0, 0, 1200, 800};
    const QRect qViewport(0, 0, 1200, 800);
    // QMatrix4x4 stores floats, so the Qt side computes from narrowed values while lyrix and GLU
    // are handed doubles.
    QMatrix4x4 qModelView;
    QMatrix4x4 qProjection;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Qt's (row, column) is GL's column-major element; our (i, j) is GL's m[4i + j].
            qModelView(j, i) = static_cast<float>(modelView.El(i, j));
            qProjection(j, i) = static_cast<float>(projection.El(i, j));
        }
    // Depths stay off the near and far planes. Under this projection 0.05 is about 1.05 units in
    // front of the eye and 0.95 about 18.3.
    std::uniform_real_distribution<double> wx(0.0, 1200.0), wy(0.0, 800.0), wz(0.05, 0.95);
    std::vector<double> windows;
    std::vector<double> worlds;
    for (int i = 0; i < kPoints; ++i) {
        windows.insert(windows.end(), {wx(random), wy(random), wz(random)});
        worlds.insert(worlds.end(), {coordinate(random) * 0.3, coordinate(random) * 0.3, coordinate(random) * 0.3});
    }

    // The body runs through one std::function call per pass, not per point, so that overhead
    // hardly weighs on the figure. The returned sum reaches g_sink after the clock has stopped.
    const auto timed = [](const std::function<double()>& body) {
        const Clock::time_point start = Clock::now();
        const double s = body();
        const Clock::time_point end = Clock::now();
        g_sink = g_sink + s;
        return zv::bench::Ms(start, end);
    };
    const auto unprojectOurs = [&] {
        return timed([&] {
            // x, y and z start uninitialised and are read only after a conversion reports success;
            // a failed point adds nothing to the sum.
            double s = 0, x, y, z;
            for (std::size_t i = 0; i < windows.size(); i += 3)
                if (LYR::UnProjectWindowPoint(windows[i], windows[i + 1], windows[i + 2], modelView, projection,
                                              viewport, &x, &y, &z))
                    s += x + y + z;
            return s;
        });
    };
    // GetData is passed without transposing, since element (i, j) of a row-vector matrix sits at
    // 4i + j, where column-major GL expects it.
    const auto unprojectGlu = [&] {
        return timed([&] {
            double s = 0, x, y, z;
            for (std::size_t i = 0; i < windows.size(); i += 3)
                if (gluUnProject(windows[i], windows[i + 1], windows[i + 2], modelView.GetData(),
                                 projection.GetData(), viewport, &x, &y, &z))
                    s += x + y + z;
            return s;
        });
    };
    // QVector3D returns a point and no success flag, so each result is summed. Narrowing the
    // inputs to float is part of the timed work.
    const auto unprojectQt = [&] {
        return timed([&] {
            double s = 0;
            for (std::size_t i = 0; i < windows.size(); i += 3) {
                const QVector3D p = QVector3D(static_cast<float>(windows[i]), static_cast<float>(windows[i + 1]),
                                              static_cast<float>(windows[i + 2]))
                                        .unproject(qModelView, qProjection, qViewport);
                s += p.x() + p.y() + p.z();
            }
            return s;
        });
    };
    const auto projectOurs = [&] {
        return timed([&] {
            double s = 0, x, y, z;
            for (std::size_t i = 0; i < worlds.size(); i += 3)
                if (LYR::WorldToWindow(worlds[i], worlds[i + 1], worlds[i + 2], modelView, projection, viewport, &x,
                                       &y, &z))
                    s += x + y + z;
            return s;
        });
    };
    const auto projectGlu = [&] {
        return timed([&] {
            double s = 0, x, y, z;
            for (std::size_t i = 0; i < worlds.size(); i += 3)
                if (gluProject(worlds[i], worlds[i + 1], worlds[i + 2], modelView.GetData(), projection.GetData(),
                               viewport, &x, &y, &z))
                    s += x + y + z;
            return s;
        });
    };
    const auto projectQt = [&] {
        return timed([&] {
            double s = 0;
            for (std::size_t i = 0; i < worlds.size(); i += 3) {
                const QVector3D p = QVector3D(static_cast<float>(worlds[i]), static_cast<float>(worlds[i + 1]),
                                              static_cast<float>(worlds[i + 2]))
                                        .project(qModelView, qProjection, qViewport);
                s += p.x() + p.y() + p.z();
            }
            return s;
        });
    };

    std::printf("Frustum::ClassificationBox over %d boxes beside the same test on flat arrays (target <= 1.1x)\n",
                kBoxes);
    zv::bench::PairTable flatTable;
    flatTable.reference = "flat";
    flatTable.prefix = "viewmath_";
    const std::vector<zv::bench::Spread> box =
        zv::bench::RunPairs({{"classification_box_1M", ours, flatTest, 1.1}}, 9, flatTable);
    // An empty result counts as missed. The limit 1.1 also stands in the heading and in the pair
    // above, and the three must agree.
    std::printf("classification_box_1M target 1.1x: %s\n", !box.empty() && box[0].median <= 1.1 ? "met" : "missed");

    std::printf("\nConversions of %d points beside GLU\n", kPoints);
    zv::bench::PairTable gluTable;
    gluTable.reference = "GLU";
    gluTable.prefix = "viewmath_glu_";
    (void)zv::bench::RunPairs({{"unproject", unprojectOurs, unprojectGlu}, {"project", projectOurs, projectGlu}}, 9,
                              gluTable);

    std::printf("\nConversions of %d points beside Qt 5's QVector3D\n", kPoints);
    // The reference label is not set here, so this table keeps PairTable's default.
    zv::bench::PairTable qtTable;
    qtTable.prefix = "viewmath_qt_";
    (void)zv::bench::RunPairs({{"unproject", unprojectOurs, unprojectQt}, {"project", projectOurs, projectQt}}, 9,
                              qtTable);
    // The exit code is 0 even when the target is missed; the verdict is only printed.
    return 0;
}
