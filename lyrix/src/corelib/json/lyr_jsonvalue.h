#pragma once

// One value read from a JSON document: null, boolean, number, text, or a view of an array or
// object that shares the document's data block.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <cstdint>
#include <iosfwd>

namespace LYR {

class JsonArray;
class JsonObject;

namespace detail {
struct JsonData;
struct JsonAccess;
} // namespace detail

class LYR_API JsonValue
{
public:
    enum Type : unsigned {
        Null = 0,
        Bool = 1,
        Double = 2,
        StringV = 3,
        Array = 4,
        Object = 5,
        Undefined = 128,
    };

    // A value of that type with a zero payload and no document.
    JsonValue(Type type = Null) noexcept;
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    [[nodiscard]] Type GetType() const noexcept { return m_type; }
    [[nodiscard]] bool IsUndefined() const noexcept { return m_type == Undefined; }

    // The payload when the type matches, else the given fallback.
    [[nodiscard]] bool ToBool(bool defaultValue = false) const noexcept;
    [[nodiscard]] double ToDouble(double defaultValue = 0.0) const noexcept;
    // UTF-8 text of a string value; empty for any other type.
    [[nodiscard]] String ToString() const;
    // Views of the container; empty views for any other type.
    [[nodiscard]] JsonArray ToArray() const;
    [[nodiscard]] JsonObject ToObject() const;

private:
    friend struct detail::JsonAccess;

    union Payload
    {
        double number; // first, so that a zero payload is zero in every member
        bool boolean;
        const char* container; // header of an array or object inside the document
    };

    Type m_type = Null;
    Payload m_payload{};
    String m_string;
    detail::JsonData* m_d = nullptr; // arrays and objects only
};

LYR_API void PrintTo(const JsonValue& value, std::ostream* os);

} // namespace LYR
