#pragma once

// Internals of the octree: its nodes and the bookkeeping that lets a walk settle each object once.

#include "corelib/nodes/lyr_nodekey.h"
#include "graphics/lyr_bvhtree.h"

#include <zyn/box.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace LYR {

class BoxGeometry;
class RenderObject;

// An object stored in a cell, with its dense number in the tree (the slot of its walk stamp).
struct BVHTreeEntry {
    RenderObject* m_object;
    std::uint32_t m_index;
};

class LYR_API BVHTreeNode
{
public:
    // A new id from the process-wide key counter; no children, nothing stored, empty.
    BVHTreeNode(const MbCube& box, BVHTreeNode* parent);
    BVHTreeNode(const BVHTreeNode&) = delete;
    BVHTreeNode& operator=(const BVHTreeNode&) = delete;
    // Deletes the children.
    virtual ~BVHTreeNode();

    std::uint32_t m_id;
    MbCube m_box;
    BVHTreeNode* m_parent;
    // Owned; 0 or 8 after a split, fewer after pruning.
    std::vector<BVHTreeNode*> m_children;
    // Each object at most once; not owned.
    std::vector<BVHTreeEntry> m_objects;
    // Nothing was inserted through this node.
    bool m_empty = true;
};

class BVHTreePrivate
{
public:
    // A stamp no walk ever uses: the object was removed from the container.
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFFu;

    explicit BVHTreePrivate(BVHTree* owner) : m_owner(owner) {}

    // Copies the tree and its bookkeeping (removed objects left out), not the cell boxes.
    void CopyTreeFrom(const BVHTreePrivate& other);
    void ResetTree();
    // Drops removed objects from the cells.
    void Purge();
    // The first of `count` consecutive stamps that no object carries yet.
    std::uint32_t NextStamps(std::uint32_t count);

    BVHTree* m_owner;
    std::shared_ptr<BVHTreeNode> m_root;
    int m_treeDepth = 3;

    // Objects of the tree by address, and one stamp per object: what the last walk or query did
    // with it.
    std::unordered_map<const RenderObject*, std::uint32_t> m_indexOf;
    // By stamp slot, in key order; a removed object's slot stays, stamped kRemoved, never read.
    std::vector<RenderObject*> m_objects;
    std::vector<std::uint32_t> m_stamps;
    std::uint32_t m_stamp = 0;
    std::size_t m_removedCount = 0;

    struct CellBox {
        std::weak_ptr<RenderContainer> m_target;
        NodeKey m_key;
        BoxGeometry* m_geometry;
    };
    std::vector<CellBox> m_cellBoxes;
};

} // namespace LYR
