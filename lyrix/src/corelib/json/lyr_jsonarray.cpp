/*
 * Keeps a counted view on one array inside a parsed block, with m_d holding the block and m_a the
 * array's header in it. Copies take a reference, moves hand theirs over, and the destructor gives
 * it back. Elements are decoded anew at each At call.
 */
#include "corelib/json/lyr_jsonarray.h"

#include "corelib/json/lyr_jsonprivate_p.h"

namespace LYR {

JsonArray::JsonArray(const JsonArray& other) noexcept : m_d(other.m_d), m_a(other.m_a)
{
    detail::lyr_JsonRef(m_d);
}

JsonArray::JsonArray(JsonArray&& other) noexcept : m_d(other.m_d), m_a(other.m_a)
{
    other.m_d = nullptr;
    other.m_a = nullptr;
}

JsonArray& JsonArray::operator=(const JsonArray& other) noexcept
{
    // The new reference comes first, so self-assignment cannot free the block in between.
    detail::lyr_JsonRef(other.m_d);
    detail::lyr_JsonDeref(m_d);
    m_d = other.m_d;
    m_a = other.m_a;
    return *this;
}

JsonArray& JsonArray::operator=(JsonArray&& other) noexcept
{
    if (this != &other) {
        detail::lyr_JsonDeref(m_d);
        m_d = other.m_d;
        m_a = other.m_a;
        other.m_d = nullptr;
        other.m_a = nullptr;
    }
    return *this;
}

JsonArray::~JsonArray()
{
    detail::lyr_JsonDeref(m_d);
}

JsonValue JsonArray::At(int index) const
{
    if (!m_d || !m_a)
        return JsonValue(JsonValue::Undefined);
    return detail::lyr_JsonElement(m_d, m_a, index);
}

int JsonArray::Size() const noexcept
{
    return m_d && m_a ? static_cast<int>(detail::JsonContainer{m_a}.Count()) : 0;
}

} // namespace LYR
