#pragma once

// The back-end twin of an InputInstallation: the event source its node-created record named,
// or a translator set later.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_internalnodebasic.h"

namespace LYR {

class InputHandler;
class Object;

class LYR_API InputInstallationImpl : public InternalNodeBasic
{
public:
    InputInstallationImpl();
    ~InputInstallationImpl() override;

    // "eventTranslator" with an object moves the filter to it; a node key is reported and
    // ignored. "enabled" as the base handles it.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // The translator of the record's InputSettingsData.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] Object* GetEventSource() const { return m_pEventSource; }
    void SetInputHandler(InputHandler* handler) { m_pInputHandler = handler; }

private:
    Object* m_pEventSource = nullptr;
    InputHandler* m_pInputHandler = nullptr;
};

// One installation per handler: a second record gets no twin.
class LYR_API InputInstallationFunctor : public InternalNodeMaps
{
public:
    explicit InputInstallationFunctor(InputHandler* handler);
    ~InputInstallationFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    InputHandler* m_pInputHandler;
};

} // namespace LYR
