// Names of topology items and paths of item names.
#pragma once

#include "zyn/zyn_export.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class reader;
class writer;

// Name of a topology item: its kind (1 vertex, 2 edge, 3 face) and 1-based index in its solid.
class ZYN_API MbName {
public:
    static constexpr SimpleName none = 0xFFFFFFFFu;   // reserved: no name

    MbName() = default;
    MbName(SimpleName kind, SimpleName index) : kind_(kind & 3u), index_(index & 0x1FFFFFFFu) {}

    bool IsEmpty() const { return kind_ == 0 && index_ == 0; }
    SimpleName Kind() const { return kind_; }
    SimpleName Index() const { return index_; }
    // (kind << 29) | index; unique within a solid over the three kinds, never `none` except
    // for an empty name.
    SimpleName Hash() const { return IsEmpty() ? none : (kind_ << 29) | index_; }

    bool operator==(const MbName& o) const { return kind_ == o.kind_ && index_ == o.index_; }
    bool operator!=(const MbName& o) const { return !(*this == o); }

private:
    SimpleName kind_ = 0;
    SimpleName index_ = 0;
};

// Item names from a model's top-level item down to one item.
class ZYN_API MbPath {
public:
    MbPath() = default;
    MbPath(std::initializer_list<SimpleName> names) : names_(names) {}

    std::size_t Count() const { return names_.size(); }
    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    SimpleName operator[](std::size_t i) const { return names_[i]; }
    SimpleName& operator[](std::size_t i) { return names_[i]; }
    void Add(SimpleName name) { names_.push_back(name); }
    void push_back(SimpleName name) { names_.push_back(name); }
    void RemoveLast() { if (!names_.empty()) names_.pop_back(); }
    void Clear() { names_.clear(); }
    const SimpleName* data() const { return names_.data(); }
    std::vector<SimpleName>::const_iterator begin() const { return names_.begin(); }
    std::vector<SimpleName>::const_iterator end() const { return names_.end(); }

    bool operator==(const MbPath& o) const { return names_ == o.names_; }
    bool operator!=(const MbPath& o) const { return names_ != o.names_; }

private:
    std::vector<SimpleName> names_;
};

ZYN_API writer& operator<<(writer& out, const MbName& name);
ZYN_API reader& operator>>(reader& in, MbName& name);
ZYN_API writer& operator<<(writer& out, const MbPath& path);
ZYN_API reader& operator>>(reader& in, MbPath& path);
