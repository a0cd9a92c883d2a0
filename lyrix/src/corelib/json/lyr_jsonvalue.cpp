/*
 * Holds one JSON value as a type tag, a small union and a string. Arrays and objects point into
 * the document's shared block, so they must own a count on it for as long as that pointer is used.
 * Copies add a count, moves hand it over and the destructor releases it.
 */
#include "corelib/json/lyr_jsonvalue.h"

#include "corelib/json/lyr_jsonarray.h"
#include "corelib/json/lyr_jsonobject.h"
#include "corelib/json/lyr_jsonprivate_p.h"

#include <ostream>
#include <utility>

namespace LYR {

JsonValue::JsonValue(Type type) noexcept : m_type(type) {}

JsonValue::JsonValue(const JsonValue& other)
    : m_type(other.m_type), m_payload(other.m_payload), m_string(other.m_string), m_d(other.m_d)
{
    // Taken last, so a throw while copying the string leaks no count.
    detail::lyr_JsonRef(m_d);
}

JsonValue::JsonValue(JsonValue&& other) noexcept
    : m_type(other.m_type), m_payload(other.m_payload), m_string(std::move(other.m_string)), m_d(other.m_d)
{
    other.m_d = nullptr;
    other.m_type = Null;
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other) {
        // A throw here leaves this value unchanged.
        JsonValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        // If both values view one block, its count drops from 2 to 1 and other's share is adopted
        // below.
        detail::lyr_JsonDeref(m_d);
        m_type = other.m_type;
        m_payload = other.m_payload;
        m_string = std::move(other.m_string);
        m_d = other.m_d;
        other.m_d = nullptr;
        other.m_type = Null;
    }
    return *this;
}

JsonValue::~JsonValue()
{
    detail::lyr_JsonDeref(m_d);
}

bool JsonValue::ToBool(bool defaultValue) const noexcept
{
    // The tag tells which union member is live; a Double 1 is not converted but gives
    // defaultValue.
    return m_type == Bool ? m_payload.boolean : defaultValue;
}

double JsonValue::ToDouble(double defaultValue) const noexcept
{
    return m_type == Double ? m_payload.number : defaultValue;
}

String JsonValue::ToString() const
{
    return m_type == StringV ? m_string : String();
}

JsonArray JsonValue::ToArray() const
{
    // The view takes its own count, so it can outlive this value.
    return m_type == Array ? detail::JsonAccess::MakeArray(m_d, m_payload.container) : JsonArray();
}

JsonObject JsonValue::ToObject() const
{
    return m_type == Object ? detail::JsonAccess::MakeObject(m_d, m_payload.container) : JsonObject();
}

void PrintTo(const JsonValue& value, std::ostream* os)
{
    switch (value.GetType()) {
    case JsonValue::Null:
        *os << "null";
        break;
    case JsonValue::Bool:
        *os << (value.ToBool() ? "true" : "false");
        break;
    case JsonValue::Double:
        *os << value.ToDouble();
        break;
    case JsonValue::StringV:
        *os << '"' << value.ToString().c_str() << '"';
        break;
    case JsonValue::Array:
        *os << "array of " << value.ToArray().Size();
        break;
    case JsonValue::Object:
        *os << "object of " << value.ToObject().Size();
        break;
    // Undefined is 128, which a value word's 3-bit type cannot hold.
    default:
        *os << "undefined";
        break;
    }
}

} // namespace LYR
