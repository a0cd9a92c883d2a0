// Names of topology items and paths of item names.
#pragma once

#include "zyn/zyn_export.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class reader;
class writer;

// Name of a topology item: its kind (1 vertex, 2 edge, 3 face) and 1-based index in its solid.
class ZYN_API MbName
{
public:
    static constexpr SimpleName none = 0xFFFFFFFFu; // reserved: no name

    MbName() = default;
    MbName(SimpleName kind, SimpleName index) : m_kind(kind & 3u), m_index(index & 0x1FFFFFFFu) {}

    bool IsEmpty() const { return m_kind == 0 && m_index == 0; }
    SimpleName Kind() const { return m_kind; }
    SimpleName Index() const { return m_index; }
    // (kind << 29) | index; unique within a solid over the three kinds, never `none` except
    // for an empty name.
    SimpleName Hash() const { return IsEmpty() ? none : (m_kind << 29) | m_index; }

    bool operator==(const MbName& o) const { return m_kind == o.m_kind && m_index == o.m_index; }
    bool operator!=(const MbName& o) const { return !(*this == o); }

private:
    SimpleName m_kind = 0;
    SimpleName m_index = 0;
};

// Item names from a model's top-level item down to one item.
class ZYN_API MbPath
{
public:
    MbPath() = default;
    MbPath(std::initializer_list<SimpleName> names) : m_names(names) {}

    std::size_t Count() const { return m_names.size(); }
    std::size_t size() const { return m_names.size(); }
    bool empty() const { return m_names.empty(); }
    SimpleName operator[](std::size_t i) const { return m_names[i]; }
    SimpleName& operator[](std::size_t i) { return m_names[i]; }
    void Add(SimpleName name) { m_names.push_back(name); }
    void push_back(SimpleName name) { m_names.push_back(name); }
    void RemoveLast()
    {
        if (!m_names.empty())
            m_names.pop_back();
    }
    void Clear() { m_names.clear(); }
    const SimpleName* data() const { return m_names.data(); }
    std::vector<SimpleName>::const_iterator begin() const { return m_names.begin(); }
    std::vector<SimpleName>::const_iterator end() const { return m_names.end(); }

    bool operator==(const MbPath& o) const { return m_names == o.m_names; }
    bool operator!=(const MbPath& o) const { return m_names != o.m_names; }

private:
    std::vector<SimpleName> m_names;
};

ZYN_API writer& operator<<(writer& out, const MbName& name);
ZYN_API reader& operator>>(reader& in, MbName& name);
ZYN_API writer& operator<<(writer& out, const MbPath& path);
ZYN_API reader& operator>>(reader& in, MbPath& path);
