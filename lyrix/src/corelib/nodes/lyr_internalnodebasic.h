#pragma once

// The base of every back-end twin of a front-end node. A twin has the key of its node,
// receives the records the change arbiter delivers for that key and, in the read-write
// mode only, sends records of its own back.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <cstdint>
#include <memory>

namespace LYR {

class InternalNodeBasicPrivate;
class SceneModification;

class LYR_API InternalNodeBasic
{
public:
    enum AccessMode : std::int32_t { ReadOnly = 0, ReadWrite = 1 };

    // Null key, disabled, no watcher.
    explicit InternalNodeBasic(AccessMode mode);
    virtual ~InternalNodeBasic();
    InternalNodeBasic(const InternalNodeBasic&) = delete;
    InternalNodeBasic& operator=(const InternalNodeBasic&) = delete;

    // A record delivered for the node's key. The base follows the "enabled" property (a
    // value that is not a bool disables) and ignores everything else; subclasses pass
    // records on to it.
    virtual void OnModification(const std::shared_ptr<SceneModification>& record);
    // Called once with the front-end node's created record; a record of another class
    // than a subclass expects initialises nothing. The base does nothing.
    virtual void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record);

    [[nodiscard]] NodeKey GetNodeKey() const;
    void SetNodeKey(NodeKey key);
    [[nodiscard]] bool IsEnabled() const;
    void SetEnabled(bool enabled);

    // Sends a record to the arbiter (dropped without one). Only a ReadWrite node may send:
    // lyr_Assert "m_mode == InternalNodeBasic::ReadWrite" otherwise. The caller sets the
    // delivery flags first.
    void NotifyModification(const std::shared_ptr<SceneModification>& record);

    [[nodiscard]] InternalNodeBasicPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const InternalNodeBasicPrivate& lyr_d() const { return *m_d; }

protected:
    // For subclasses with larger private parts; takes ownership of `d`.
    explicit InternalNodeBasic(InternalNodeBasicPrivate& d);

private:
    InternalNodeBasicPrivate* m_d;
};

} // namespace LYR
