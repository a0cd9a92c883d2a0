#pragma once

// The list membership shared by commands, containers and coordinates: a node is listed once,
// a parentless one becomes the owner's child, its destruction removes it, and a watched owner
// tells the engine under the list's property name.

#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace LYR::detail {

template <class T>
void lyr_AddListed(NodePrivate& d, std::vector<T*>& list, T* node, const char* name, std::function<void()> onDestroyed)
{
    if (!node || std::find(list.begin(), list.end(), node) != list.end())
        return;
    list.push_back(node);
    Node& owner = d.lyr_p();
    if (!node->GetParent())
        node->SetParent(&owner);
    d.AddNodeDestroyedHook(node, std::move(onDestroyed));
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNAddedModification>(owner.GetUniqueKey(), node);
        record->SetStaticPropertyName(name);
        d.NotifyWatcher(record);
    }
}

template <class T>
void lyr_RemoveListed(NodePrivate& d, std::vector<T*>& list, T* node, const char* name)
{
    const auto it = std::find(list.begin(), list.end(), node);
    if (!node || it == list.end())
        return;
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNRemovedModification>(d.lyr_p().GetUniqueKey(), node);
        record->SetStaticPropertyName(name);
        d.NotifyWatcher(record);
    }
    list.erase(it);
    d.RemoveNodeDestroyedHook(node);
}

// The owner goes first: its hooks on the listed nodes must not call it back.
template <class T>
void lyr_UnhookListed(NodePrivate& d, const std::vector<T*>& list)
{
    for (T* node : list)
        d.RemoveNodeDestroyedHook(node);
}

template <class T>
std::vector<NodeKey> lyr_KeysOf(const std::vector<T*>& list)
{
    std::vector<NodeKey> keys;
    keys.reserve(list.size());
    for (const T* node : list)
        keys.push_back(node->GetUniqueKey());
    return keys;
}

} // namespace LYR::detail
