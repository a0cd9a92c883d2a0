#pragma once

// An engine component: one aspect of the engine (rendering, input, logic, picking). It
// hears about the engine's life, contributes works to each frame and keeps back-end twins
// of the front-end nodes whose classes it registers maps for.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class AbsLyrixComponentPrivate;
class InternalNodeBasic;
class LyrixWork;
class MetaObject;
class SceneModification;
class ServiceLocator;

// The back-end twins of one node class in one component.
class LYR_API InternalNodeMaps
{
public:
    virtual ~InternalNodeMaps();
    // A new twin for a node-created record, or null.
    virtual InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) = 0;
    [[nodiscard]] virtual InternalNodeBasic* Lookup(NodeKey key) = 0;
    virtual void Destroy(NodeKey key) = 0;
};

class LYR_API AbsLyrixComponent : public Object
{
    LYR_OBJECT(AbsLyrixComponent, Object)

public:
    explicit AbsLyrixComponent(Object* parent = nullptr);
    ~AbsLyrixComponent() override;

    // The works of the frame at `time` (ns); engine thread.
    virtual std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time);
    virtual void OnInstalled();
    virtual void OnUninstalled();
    virtual void OnEngineStarting();
    virtual void OnEngineClosing();

    void UninstallInternalKind(const MetaObject& meta);
    // Valid once installed.
    [[nodiscard]] ServiceLocator* GetServiceLocator() const;

    [[nodiscard]] AbsLyrixComponentPrivate& lyr_d();
    [[nodiscard]] const AbsLyrixComponentPrivate& lyr_d() const;

protected:
    AbsLyrixComponent(AbsLyrixComponentPrivate& d, Object* parent);
    // A class already registered keeps its first maps. While the engine does not simulate.
    void InstallInternalKind(const MetaObject& meta, std::shared_ptr<InternalNodeMaps> maps);
    [[nodiscard]] NodeKey GetTopEssenceKey() const;
};

} // namespace LYR
