/*
 * Keeps a counted view on one object inside a parsed block, with m_d holding the block and m_o the
 * object's header in it. Copies add a reference and moves leave the source empty. Value and
 * Contains both run the same binary search over the sorted member table.
 */
#include "corelib/json/lyr_jsonobject.h"

#include "corelib/json/lyr_jsonprivate_p.h"

namespace LYR {

JsonObject::JsonObject(const JsonObject& other) noexcept : m_d(other.m_d), m_o(other.m_o)
{
    detail::lyr_JsonRef(m_d);
}

JsonObject::JsonObject(JsonObject&& other) noexcept : m_d(other.m_d), m_o(other.m_o)
{
    other.m_d = nullptr;
    other.m_o = nullptr;
}

JsonObject& JsonObject::operator=(const JsonObject& other) noexcept
{
    // Counting up first keeps the block alive when both sides share it.
    detail::lyr_JsonRef(other.m_d);
    detail::lyr_JsonDeref(m_d);
    m_d = other.m_d;
    m_o = other.m_o;
    return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept
{
    if (this != &other) {
        detail::lyr_JsonDeref(m_d);
        m_d = other.m_d;
        m_o = other.m_o;
        other.m_d = nullptr;
        other.m_o = nullptr;
    }
    return *this;
}

JsonObject::~JsonObject()
{
    detail::lyr_JsonDeref(m_d);
}

JsonValue JsonObject::Value(const String& key) const
{
    if (!m_d || !m_o)
        return JsonValue(JsonValue::Undefined);
    // The index is a place in the sorted table, not in the text.
    const int index = detail::lyr_JsonFindMember(m_d, m_o, key);
    return index < 0 ? JsonValue(JsonValue::Undefined) : detail::lyr_JsonMemberValue(m_d, m_o, index);
}

bool JsonObject::Contains(const String& key) const
{
    return m_d && m_o && detail::lyr_JsonFindMember(m_d, m_o, key) >= 0;
}

int JsonObject::Size() const noexcept
{
    return m_d && m_o ? static_cast<int>(detail::JsonContainer{m_o}.Count()) : 0;
}

} // namespace LYR
