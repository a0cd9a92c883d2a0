#pragma once

// A view of one JSON array.

#include "corelib/json/lyr_jsonvalue.h"

namespace LYR {

class LYR_API JsonArray
{
public:
    // An empty view.
    JsonArray() noexcept = default;
    JsonArray(const JsonArray& other) noexcept;
    JsonArray(JsonArray&& other) noexcept;
    JsonArray& operator=(const JsonArray& other) noexcept;
    JsonArray& operator=(JsonArray&& other) noexcept;
    ~JsonArray();

    // The element at `index`; Undefined when the index is negative, not below Size(), or the
    // view is empty.
    [[nodiscard]] JsonValue At(int index) const;
    // Number of elements (0 for an empty view).
    [[nodiscard]] int Size() const noexcept;
    [[nodiscard]] bool IsEmpty() const noexcept { return Size() == 0; }

private:
    friend struct detail::JsonAccess;

    detail::JsonData* m_d = nullptr;
    const char* m_a = nullptr; // the array's header inside the document
};

} // namespace LYR
