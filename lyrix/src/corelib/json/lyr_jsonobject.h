#pragma once

// A view of one JSON object: members are looked up by key in the document's sorted table.

#include "corelib/json/lyr_jsonvalue.h"

namespace LYR {

class LYR_API JsonObject
{
public:
    // An empty view.
    JsonObject() noexcept = default;
    JsonObject(const JsonObject& other) noexcept;
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other) noexcept;
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    // The member's value; Undefined when the key is absent or the view is empty.
    [[nodiscard]] JsonValue Value(const String& key) const;
    [[nodiscard]] bool Contains(const String& key) const;
    // Number of members (0 for an empty view).
    [[nodiscard]] int Size() const noexcept;
    [[nodiscard]] bool IsEmpty() const noexcept { return Size() == 0; }

private:
    friend struct detail::JsonAccess;

    detail::JsonData* m_d = nullptr;
    const char* m_o = nullptr; // the object's header inside the document
};

} // namespace LYR
