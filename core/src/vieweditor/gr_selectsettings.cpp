/*
 * Decides which keys may be selected, and copies settings so that a saved set and the live one do
 * not share a filter.
 */
#include "vieweditor/gr_selectsettings.h"

#include "vieweditor/gr_selectkey.h"

bool SelectFilter::accepts(IEditorDocument* editor, const SelectKey& key) const
{
    if (mode == PrimitivesOnly && key.isSegment())
        return false;
    if (mode == ObjectsOnly && key.isPrimitive())
        return false;
    return !predicate || predicate(editor, key);
}

SelectSettings::SelectSettings()
    : m_colors(std::make_shared<SelectColors>()), m_filter(std::make_shared<SelectFilter>())
{
}

SelectSettings::SelectSettings(const SelectSettings& other)
    : m_colors(std::make_shared<SelectColors>()), m_filter(std::make_shared<SelectFilter>(*other.m_filter)),
      m_toggle(other.m_toggle)
{
}

// Copies into the existing filter object, so references from filter() stay valid; the colours are
// left as they are.
SelectSettings& SelectSettings::operator=(const SelectSettings& other)
{
    if (this != &other) {
        *m_filter = *other.m_filter;
        m_toggle = other.m_toggle;
    }
    return *this;
}
