#pragma once

// A feature: one aspect of the essences that hold it (see lyr_essence.h).

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <vector>

namespace LYR {

class Essence;
class FeaturePrivate;

class LYR_API Feature : public Node
{
    LYR_OBJECT(Feature, Node)
    LYR_PROPERTY("bShareable", IsShareable, SetShareable, ShareableModified)

public:
    LYR_SLOT("void SetShareable(bool bShareable)", SetShareable)
    LYR_SIGNAL("void ShareableModified(bool bShareable)", ShareableModified)

public:
    explicit Feature(Node* parent = nullptr);
    Feature(NodeKey key, const String& name);
    // A node copy that is shareable and used by no essence.
    Feature(const Feature& other);
    Feature& operator=(const Feature& other);
    ~Feature() override;

    [[nodiscard]] bool IsShareable() const;
    // Emits ShareableModified when the value changes.
    void SetShareable(bool bShareable);
    void ShareableModified(bool bShareable);

    [[nodiscard]] std::vector<Essence*> GetEssences() const;

    [[nodiscard]] FeaturePrivate& lyr_d();
    [[nodiscard]] const FeaturePrivate& lyr_d() const;

protected:
    Feature(FeaturePrivate& d, Node* parent);
};

} // namespace LYR
