#pragma once

// What a view lets be selected: a filter (mode and optional predicate), the highlight colours
// and a toggle flag. A tool may change the settings while it runs; the tool base saves them
// when the tool starts and restores them when it stops.

#include <cstdint>
#include <functional>
#include <memory>

class IEditorDocument;
class SelectKey;

// Highlight colours are fixed for now; the class keeps the place for them.
class SelectColors
{
};

class SelectFilter
{
public:
    enum Mode : std::uint32_t {
        AllKeys = 0,       // every key
        PrimitivesOnly = 1, // faces, edges and vertices
        ObjectsOnly = 2,    // whole objects; hovering highlights whole objects too
    };
    using Predicate = std::function<bool(IEditorDocument*, const SelectKey&)>;

    std::uint32_t mode = AllKeys;
    Predicate predicate;

    // Whether the key passes the mode and the predicate.
    [[nodiscard]] bool accepts(IEditorDocument* editor, const SelectKey& key) const;
};

class SelectSettings
{
public:
    SelectSettings();
    // New colours, a copy of the filter, the same toggle flag.
    SelectSettings(const SelectSettings& other);
    SelectSettings& operator=(const SelectSettings& other);
    ~SelectSettings() = default;

    [[nodiscard]] SelectFilter& filter() { return *m_filter; }
    [[nodiscard]] const SelectFilter& filter() const { return *m_filter; }
    [[nodiscard]] std::shared_ptr<SelectColors> colors() const { return m_colors; }
    [[nodiscard]] std::uint32_t toggle() const { return m_toggle; }
    void setToggle(std::uint32_t toggle) { m_toggle = toggle; }

private:
    std::shared_ptr<SelectColors> m_colors;
    std::shared_ptr<SelectFilter> m_filter;
    std::uint32_t m_toggle = 0;
};
