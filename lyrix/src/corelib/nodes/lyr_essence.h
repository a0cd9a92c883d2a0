#pragma once

// Essences and features. An essence is an entity of the scene (a model segment, a camera,
// a 3D widget); a feature gives it one aspect (a placement, a geometry, a picker). An
// essence keeps its features in the order they were added; a feature keeps the essences
// that use it, and may serve several when it is shareable.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <utility>
#include <vector>

namespace LYR {

class EssencePrivate;
class Feature;

// The data of an essence's created record.
struct EssenceData {
    // Key of the nearest ancestor that is an essence; null without one.
    NodeKey m_parentEssenceKey;
    // The features in list order, each with its own class.
    std::vector<NodeKeyClass> m_features;
};

class LYR_API Essence : public Node
{
    LYR_OBJECT(Essence, Node)

public:
    explicit Essence(Node* parent = nullptr);
    // A node copy with no features.
    Essence(const Essence& other);
    Essence& operator=(const Essence& other);
    // Removes every feature (one component-removed record each), then leaves the scene.
    ~Essence() override;

    // A feature without Object parent gets the essence as parent first (in a live scene
    // it is announced then). Adding a feature twice changes nothing. A null feature
    // throws NullPointerException before any change.
    void AddFeature(Feature* feature);
    // Sends its component-removed record even for a feature the essence does not hold;
    // the feature keeps its parent. A null feature throws NullPointerException.
    void RemoveFeature(Feature* feature);
    [[nodiscard]] std::vector<Feature*> GetFeatures() const;
    [[nodiscard]] Essence* GetParentEssence() const;

    [[nodiscard]] EssencePrivate& lyr_d();
    [[nodiscard]] const EssencePrivate& lyr_d() const;

protected:
    Essence(EssencePrivate& d, Node* parent);

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
