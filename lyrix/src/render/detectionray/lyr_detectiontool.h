#pragma once

// Ray detection: the bounding volumes a ray is tested against, the hit record, and the
// detection service whose DetectHit tests one ray against one volume on the calling thread.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "render/detectionray/lyr_ray3d.h"

#include <zyn/values3d.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace LYR {

class AbsBoundingSize;

// The result of one asynchronous query; copies share its data.
class LYR_API DetectionResult
{
public:
    struct Hit {
        NodeKey key;
        MbCartPoint3D point{0.0, 0.0, 0.0};
        float distance = -1.0f;
        std::uint32_t triangle = 0;
        std::uint32_t vertex1 = 0;
        std::uint32_t vertex2 = 0;
        std::uint32_t vertex3 = 0;
    };

    // Empty: no hits.
    DetectionResult();
    explicit DetectionResult(std::vector<Hit> hits);

    [[nodiscard]] bool IsEmpty() const;
    // Empty for an empty result.
    [[nodiscard]] const std::vector<Hit>& GetHits() const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

LYR_API void PrintTo(const DetectionResult::Hit& hit, std::ostream* os);

class LYR_API AbsBoundingSize
{
public:
    AbsBoundingSize() = default;
    virtual ~AbsBoundingSize();

    // 0 for a sphere, 1 for a triangle.
    [[nodiscard]] virtual int GetBoundingType() const = 0;
    [[nodiscard]] virtual NodeKey GetNodeKey() const = 0;
    // On a hit the intersection point goes through `point` when it is not null.
    virtual bool IntersectRay(const Ray3D& ray, MbCartPoint3D* point) const = 0;
};

class LYR_API AbsBoundingSphere : public AbsBoundingSize
{
public:
    [[nodiscard]] virtual MbCartPoint3D GetCenter() const = 0;
    [[nodiscard]] virtual float GetRadius() const = 0;
};

class LYR_API AbsDetectionTool : public AbstractServiceProvider
{
public:
    // `volume` must not be null.
    [[nodiscard]] virtual DetectionResult::Hit DetectHit(const Ray3D& ray, const AbsBoundingSize* volume) const = 0;
    virtual int SubmitQuery(const Ray3D& ray, const std::vector<const AbsBoundingSize*>& volumes, int flags) = 0;
    [[nodiscard]] virtual DetectionResult GetQueryResult(int id) = 0;
    [[nodiscard]] virtual std::vector<DetectionResult> GetAllQueryResults() = 0;

protected:
    using AbstractServiceProvider::AbstractServiceProvider;
};

class RayDetectionToolPrivate;

// Service type 2. Made where needed, not entered in the service locator.
class LYR_API RayDetectionTool : public AbsDetectionTool
{
public:
    static constexpr int kServiceType = 2;

    RayDetectionTool();
    ~RayDetectionTool() override;

    // Reads and writes no state of the tool: no lock, no allocation. A hit with a zero
    // direction fails lyr_Assert ("MbVector3D::zero != m_direction") before the key is read.
    // Defined here so that a caller who holds the tool and the volume by their own types gets
    // the volume's test inlined rather than two calls through tables.
    [[nodiscard]] DetectionResult::Hit DetectHit(const Ray3D& ray, const AbsBoundingSize* volume) const override
    {
        DetectionResult::Hit hit;
        MbCartPoint3D q(0.0, 0.0, 0.0);
        if (volume->IntersectRay(ray, &q)) {
            hit.distance = static_cast<float>(ray.ProjectionParameter(MbVector3D(q.x, q.y, q.z)));
            hit.key = volume->GetNodeKey();
            hit.point = q;
        }
        return hit;
    }
    // Submission is not available: always fails lyr_Assert ("0") and records nothing.
    int SubmitQuery(const Ray3D& ray, const std::vector<const AbsBoundingSize*>& volumes, int flags) override;
    // An id without a pending query gives an empty result.
    [[nodiscard]] DetectionResult GetQueryResult(int id) override;
    [[nodiscard]] std::vector<DetectionResult> GetAllQueryResults() override;

private:
    [[nodiscard]] RayDetectionToolPrivate& lyr_d();
    std::unique_ptr<RayDetectionToolPrivate> m_d;
};

} // namespace LYR
