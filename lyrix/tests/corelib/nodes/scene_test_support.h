/*
 * Gives node tests a small working scene and turns its modification records into strings that can
 * be compared. LiveScene ties the parts together: the tables know the arbiter, the arbiter knows
 * the Messenger, and the Messenger knows the tables. Records passed to AddToPackage gather in the
 * Messenger until Take describes them and empties the package. The texts use names that Named
 * stored by key, so a record about a deleted node stays readable. AssertedCondition and Updated
 * stand apart from the scene and need no LiveScene.
 */
#pragma once

// A live scene for the node tests: the real SceneNodeTables with a recording arbiter and
// Messenger double, a top essence announced as the engine announces it, and a readable
// text for each record that reaches the Messenger.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/nodes/lyr_transform_p.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LYR::test {

using Records = std::vector<std::shared_ptr<SceneModification>>;

// Keeps the two ways in apart: AddToPackage fills m_package, which LiveScene::Take reads, and
// ReceiveModification fills m_received, which Take leaves alone.
class RecordingMessenger final : public AbsMessenger
{
public:
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override
    {
        m_received.push_back(record);
    }
    void SetSceneTables(SceneNodeTables* tables) override { m_pTables = tables; }
    void AddToPackage(const std::shared_ptr<SceneModification>& record) override { m_package.push_back(record); }

    Records m_package;
    Records m_received;
    SceneNodeTables* m_pTables = nullptr;
};

// The three receiving methods append to one queue in the order of the calls, and nothing is passed
// on to the Messenger. A test that expects a record in Take must therefore not look for one that
// came in here.
class RecordingMaster final : public AbstractMaster
{
public:
    // The Messenger is not owned and must outlive this object.
    explicit RecordingMaster(AbsMessenger* messenger) : m_pMessenger(messenger) {}

    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override
    {
        m_queue.push_back(record);
    }
    void ReceiveModifications(const Records& records) override
    {
        m_queue.insert(m_queue.end(), records.begin(), records.end());
    }
    void ReceiveModificationLocked(const std::shared_ptr<SceneModification>& record) override
    {
        m_queue.push_back(record);
    }
    AbsMessenger* GetMessenger() override { return m_pMessenger; }

    AbsMessenger* m_pMessenger;
    Records m_queue;
};

// The condition text of the lyr_Assert that `f` fails, "" when it throws none.
template <class F>
std::string AssertedCondition(F&& f)
{
    // Only the assertion exception is caught; another exception leaves the function and fails the
    // calling test.
    try {
        f();
    } catch (const AssertionViolationException& e) {
        std::string text = e.message().c_str();
        // Without the marker, find gives npos and substr keeps the whole text.
        text = text.substr(0, text.find(" in file \""));
        // Drops a bracketed part at the end, starting from the last " (". For example, p !=
        // nullptr (Load) in file "a.cpp" first loses the file part and then becomes p != nullptr.
        const auto place = text.rfind(" (");
        if (place != std::string::npos && !text.empty() && text.back() == ')')
            text = text.substr(0, place);
        return text;
    }
    return std::string();
}

// A live scene: tables with the arbiter set and a top essence "P" registered and
// announced, as the engine does when it is given its top essence.
class LiveScene
{
public:
    // The arbiter is set before the top essence is registered, so the tables are complete when the
    // first node arrives. The creation records of the top essence are collected and dropped, not
    // given to the Messenger, so a test starts with an empty package.
    LiveScene() : m_master(&m_messenger)
    {
        m_messenger.SetSceneTables(&m_tables);
        m_tables.SetMaster(&m_master);
        m_pTop = Named(new Essence, "P");
        lyr_RegisterSubtree(m_pTop, m_tables);
        (void)lyr_CollectCreationRecords(m_pTop);
    }
    // The top essence is deleted in the body, while the tables, the arbiter and the Messenger
    // still exist; as members they are destroyed only afterwards.
    ~LiveScene() { delete m_pTop; }
    // A copy would delete the same top essence twice, and its arbiter would point to the Messenger
    // of the original.
    LiveScene(const LiveScene&) = delete;
    LiveScene& operator=(const LiveScene&) = delete;

    // Gives the node a name that the record texts use, also after it is gone.
    template <class N>
    N* Named(N* node, const char* name)
    {
        node->SetObjectName(name);
        // Stored by key number and not by pointer, so the entry stays usable when the node is
        // deleted.
        m_names[node->GetUniqueKey().GetKey()] = name;
        return node;
    }

    [[nodiscard]] Essence* Top() const { return m_pTop; }
    [[nodiscard]] SceneNodeTables& Tables() { return m_tables; }
    [[nodiscard]] RecordingMessenger& Messenger() { return m_messenger; }
    [[nodiscard]] RecordingMaster& Master() { return m_master; }

    // The texts of the records that reached the Messenger since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> texts;
        for (const auto& record : m_messenger.m_package)
            texts.push_back(Describe(*record));
        // Emptying the package makes the next call report only newer records.
        m_messenger.m_package.clear();
        return texts;
    }

    // Gives one line per record, for example "created Essence P" or "updated P.name=true". The
    // reference casts throw std::bad_cast when a record's kind does not match its class, so a
    // mislabelled record fails the test.
    std::string Describe(const SceneModification& record) const
    {
        const std::string subject = NameOf(record.GetSubjectKey());
        switch (record.GetKind()) {
        case KindNodeCreated: {
            const auto& created = dynamic_cast<const NCreatedModificationBasic&>(record);
            std::string text = "created " + ClassOf(created.GetNodeMetaObject()) + " " + subject;
            if (dynamic_cast<const NCreatedModification<TransformData>*>(&record))
                text += " +TransformData";
            // The pointer casts ask which data type the record carries and add no suffix when it
            // is neither of the two.
            if (dynamic_cast<const NCreatedModification<EssenceData>*>(&record))
                text += " +EssenceData";
            return text;
        }
        case KindNodeDestroyed: {
            std::string text = "destroyed " + subject + ":";
            for (const auto& node : dynamic_cast<const NDestroyedModification&>(record).GetDestroyedNodes())
                text += " " + NameOf(node.first) + "/" + ClassOf(node.second);
            return text;
        }
        case KindPropertyNodeAdded: {
            const auto& added = dynamic_cast<const PropNAddedModification&>(record);
            return "added " + subject + "." + added.GetPropertyName().c_str() + " " +
                   NameOf(added.GetAddedNodeKey()) + "/" + ClassOf(added.GetAddedMetaObject());
        }
        case KindPropertyNodeRemoved: {
            const auto& removed = dynamic_cast<const PropNRemovedModification&>(record);
            return "removed " + subject + "." + removed.GetPropertyName().c_str() + " " +
                   NameOf(removed.GetRemovedNodeKey()) + "/" + ClassOf(removed.GetRemovedMetaObject());
        }
        case KindPropertyUpdated: {
            const auto& updated = dynamic_cast<const PropUpdatedModification&>(record);
            return "updated " + subject + "." + updated.GetPropertyName().c_str() + "=" +
                   ValueText(updated.PeekValue());
        }
        case KindComponentAdded:
            return "component+ " + subject + " " +
                   NameOf(dynamic_cast<const ComponentAddedModify&>(record).GetComponentKey());
        case KindComponentRemoved:
            return "component- " + subject + " " +
                   NameOf(dynamic_cast<const ComponentRemovedModify&>(record).GetComponentKey());
        default:
            return "kind " + std::to_string(record.GetKind());
        }
    }

    std::string NameOf(NodeKey key) const
    {
        auto it = m_names.find(key.GetKey());
        // A key that was never named appears as its number, so key 42 becomes "#42".
        return it == m_names.end() ? "#" + std::to_string(key.GetKey()) : it->second;
    }

    std::string ValueText(const Variant& value) const
    {
        switch (value.GetType()) {
        case VariantType::Bool:
            return value.GetBool() ? "true" : "false";
        case VariantType::Int:
            return std::to_string(value.GetInt());
        case VariantType::NodeKey:
            return "key:" + NameOf(value.GetNodeKey());
        default:
            // Other types show only their number in the enum, so two different values of such a
            // type give the same text.
            return "type" + std::to_string(static_cast<int>(value.GetType()));
        }
    }

    static std::string ClassOf(const MetaObject* meta) { return meta ? meta->GetClassName() : "null"; }

private:
    // The order matters: the arbiter takes the Messenger's address when it is constructed, and the
    // tables, which point to the arbiter, are destroyed before it.
    RecordingMessenger m_messenger;
    RecordingMaster m_master;
    SceneNodeTables m_tables;
    Essence* m_pTop = nullptr;
    std::map<unsigned long long, std::string> m_names;
};

// A property-updated record for the node with key 1.
inline std::shared_ptr<SceneModification> Updated(const char* name, const Variant& value)
{
    // The record goes to no queue; the caller decides where to send it.
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(1));
    record->SetPropertyName(name);
    record->SetValue(value);
    return record;
}

} // namespace LYR::test
