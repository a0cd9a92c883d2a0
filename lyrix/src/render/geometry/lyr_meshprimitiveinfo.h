#pragma once

// A primitive on one side of the maps between a kernel mesh and its triangle-mesh geometry.

#include <ostream>

namespace LYR {

// A primitive on one side of the maps. Kinds: 1 apex point, 2 polyline, 3 triangle group;
// kind 0 with kNoPrimitive is "none".
struct MeshPrimitiveInfo {
    static constexpr unsigned kNoPrimitive = 0xFFFFFFFFu;
    int kind = 0;
    unsigned id = kNoPrimitive;

    friend bool operator==(const MeshPrimitiveInfo& a, const MeshPrimitiveInfo& b)
    {
        return a.kind == b.kind && a.id == b.id;
    }
    friend bool operator!=(const MeshPrimitiveInfo& a, const MeshPrimitiveInfo& b) { return !(a == b); }
    friend void PrintTo(const MeshPrimitiveInfo& info, std::ostream* os)
    {
        *os << "{kind " << info.kind << ", id 0x" << std::hex << info.id << std::dec << "}";
    }
};

} // namespace LYR
