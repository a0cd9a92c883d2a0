#pragma once

// The twins of commands, input commands and command containers, and their factories.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "interaction/backend/lyr_inputhandler_p.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace LYR {

class InputHandler;

class LYR_API InternalCommandContainer : public InternalNodeBasic
{
public:
    InternalCommandContainer();
    ~InternalCommandContainer() override;

    // Node-added "axis" and "action" append the key, node-removed ones erase the first equal
    // key; then the base ("enabled").
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] std::vector<NodeKey> GetCommands() const { return m_commandKeys; }
    [[nodiscard]] std::vector<NodeKey> GetCoordinates() const { return m_coordinateKeys; }
    // Empty lists, disabled: a reused slot starts here.
    void Reset();

private:
    std::vector<NodeKey> m_coordinateKeys;
    std::vector<NodeKey> m_commandKeys;
};

class LYR_API InternalCommand : public InternalNodeBasic
{
public:
    InternalCommand();
    ~InternalCommand() override;

    // Node-added and node-removed "input" change the input keys; then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] std::vector<NodeKey> GetInputs() const { return m_inputKeys; }
    // Worker thread. An "active" record to the front end when the flag changes; two works
    // writing one command in a tick do not tear it (the last one wins).
    void SetActive(bool active);
    [[nodiscard]] bool IsActive() const { return m_active.load(); }
    // No inputs, inactive, disabled.
    void Reset();

private:
    std::vector<NodeKey> m_inputKeys;
    std::atomic<bool> m_active{false};
};

class LYR_API AbsInternalInputCommand : public InternalNodeBasic
{
public:
    ~AbsInternalInputCommand() override;

    // Whether the input is active now; worker thread.
    [[nodiscard]] virtual bool Process(InputHandler* handler, std::int64_t time) = 0;

protected:
    AbsInternalInputCommand();
};

class LYR_API InternalInputCommand : public AbsInternalInputCommand
{
public:
    InternalInputCommand();
    ~InternalInputCommand() override;

    // "buttons" (a list of numbers; another kind, such as what property tracking makes of the
    // list, is ignored) and "pDevice" (a node key, anything else clears it); unknown names
    // are ignored; then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // True when the first integration that knows the device has one of the buttons held.
    [[nodiscard]] bool Process(InputHandler* handler, std::int64_t time) override;

    [[nodiscard]] std::vector<int> GetButtons() const { return m_buttons; }
    [[nodiscard]] NodeKey GetSourceDeviceKey() const { return m_sourceDevice; }
    // No buttons, no device, disabled.
    void Reset();

private:
    std::vector<int> m_buttons;
    NodeKey m_sourceDevice;
};

// The containers' table, with the handles of the live containers in creation order.
class LYR_API CommandContainerManager : public ResourceManager<InternalCommandContainer, 16>
{
public:
    void AddLiveHandle(Handle handle);
    void RemoveLiveHandle(Handle handle);
    [[nodiscard]] std::vector<Handle> GetLiveHandles() const { return m_liveHandles; }

private:
    std::vector<Handle> m_liveHandles;
};

class LYR_API CommandContainerNodeFunctor : public InternalNodeMaps
{
public:
    explicit CommandContainerNodeFunctor(CommandContainerManager* manager);
    ~CommandContainerNodeFunctor() override;

    // The container's handle joins the live list.
    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    // The handle the key had leaves the live list.
    void Destroy(NodeKey key) override;

private:
    CommandContainerManager* m_pManager;
};

namespace detail {

// Appends the key of a node-added record named `name`, erases the first equal key of a
// node-removed one; false for any other record.
LYR_API bool lyr_ApplyListRecord(const std::shared_ptr<SceneModification>& record, const char* name,
                                 std::vector<NodeKey>& keys);

} // namespace detail

} // namespace LYR
