/*
 * Stores detection hits and answers lookups of queued queries. SubmitQuery fails and adds nothing
 * to the map, so lookups by id and the full listing both come back empty. DetectHit, defined in
 * the header, works without any of this state.
 */
#include "render/detectionray/lyr_detectiontool.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_futureinterface.h"

#include <map>
#include <ostream>

namespace LYR {

// Reached only through a pointer to const, so copies can share the hits without one changing
// another's.
struct DetectionResult::Data {
    std::vector<Hit> m_hits;
};

DetectionResult::DetectionResult() = default;

DetectionResult::DetectionResult(std::vector<Hit> hits) : m_data(std::make_shared<Data>(Data{std::move(hits)})) {}

bool DetectionResult::IsEmpty() const
{
    return !m_data || m_data->m_hits.empty();
}

const std::vector<DetectionResult::Hit>& DetectionResult::GetHits() const
{
    // Static, so the reference returned for an empty result stays valid. Otherwise the reference
    // lives only as long as some copy of the result.
    static const std::vector<Hit> kNoHits;
    return m_data ? m_data->m_hits : kNoHits;
}

void PrintTo(const DetectionResult::Hit& hit, std::ostream* os)
{
    *os << "Hit{key " << hit.key.GetKey() << ", (" << hit.point.x << ", " << hit.point.y << ", " << hit.point.z
        << "), " << hit.distance << ", triangle " << hit.triangle << ", " << hit.vertex1 << "/" << hit.vertex2
        << "/" << hit.vertex3 << "}";
}

AbsBoundingSize::~AbsBoundingSize() = default;

class RayDetectionToolPrivate
{
public:
    // Pending queries by ascending id; nothing submits, so it stays empty.
    std::map<int, QFutureInterface<DetectionResult>> m_results;
};

RayDetectionTool::RayDetectionTool()
    : AbsDetectionTool(kServiceType, String("Служба обнаружения столкновений методом отбора")),
      m_d(std::make_unique<RayDetectionToolPrivate>())
{
}

// Defaulted here, where RayDetectionToolPrivate is complete, as the unique_ptr needs to delete it.
RayDetectionTool::~RayDetectionTool() = default;

RayDetectionToolPrivate& RayDetectionTool::lyr_d()
{
    return *m_d;
}

int RayDetectionTool::SubmitQuery(const Ray3D&, const std::vector<const AbsBoundingSize*>&, int)
{
    // There is no return statement after this, so the call must not come back.
    lyr_Assert("0", "src/render/detectionray/lyr_detectiontool", 124);
}

DetectionResult RayDetectionTool::GetQueryResult(int id)
{
    auto& results = lyr_d().m_results;
    const auto it = results.find(id);
    if (it == results.end())
        return DetectionResult();
    // Blocks the caller until the first result is there to be referenced.
    it->second.WaitForResult(0);
    return it->second.ResultReference(0);
}

std::vector<DetectionResult> RayDetectionTool::GetAllQueryResults()
{
    auto& results = lyr_d().m_results;
    std::vector<DetectionResult> all;
    all.reserve(results.size());
    // Results come in ascending id order, and one unfinished query holds up the whole call.
    for (auto& entry : results) {
        entry.second.WaitForResult(0);
        all.push_back(entry.second.ResultReference(0));
    }
    return all;
}

} // namespace LYR
