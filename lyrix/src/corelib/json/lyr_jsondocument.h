#pragma once

// JSON text read into one compact, reference-counted binary block; views share the block.
// Reading only: writing JSON text is not part of the library.

#include "corelib/json/lyr_jsonarray.h"
#include "corelib/json/lyr_jsonobject.h"
#include "corelib/json/lyr_jsonvalue.h"

#include <iosfwd>

namespace LYR {

// Where and why a text was refused.
class LYR_API JsonParseError
{
public:
    enum Code : unsigned {
        NoError = 0,
        ObjectNotClosed = 1,   // an object is not closed by "}"
        ColonMissing = 2,      // ":" missing after a member's key
        ArrayNotClosed = 3,    // the text ends inside an array
        CommaMissing = 4,      // "," missing between array elements
        IllegalValue = 5,      // unknown literal, or the root is not "[" or "{"
        EndInsideNumber = 6,   // the text ends inside a number or where a value is expected
        IllegalNumber = 7,     // a number that does not convert, or an unexpected character
        IllegalEscape = 8,     // a bad escape sequence in a string
        IllegalUtf8 = 9,       // a bad UTF-8 sequence in a string
        StringNotClosed = 10,  // a string is not closed, or its quote ends the text
        ValueMissing = 11,     // "]" where a value is expected, or "," right before "}"
        NestingTooDeep = 12,   // more than 1024 nested containers
        DocumentTooLarge = 13, // the document outgrows its 27-bit offsets (or memory)
        TextAfterRoot = 14,    // anything but white space after the root container
    };

    constexpr JsonParseError() noexcept = default;
    constexpr JsonParseError(unsigned offset, Code error) noexcept : m_offset(offset), m_error(error) {}

    // Bytes from the start of the text to where reading stopped.
    [[nodiscard]] constexpr unsigned GetOffset() const noexcept { return m_offset; }
    [[nodiscard]] constexpr Code GetError() const noexcept { return m_error; }

    constexpr bool operator==(const JsonParseError& o) const noexcept
    {
        return m_offset == o.m_offset && m_error == o.m_error;
    }
    constexpr bool operator!=(const JsonParseError& o) const noexcept { return !(*this == o); }

private:
    unsigned m_offset = 0;
    Code m_error = NoError;
};

LYR_API void PrintTo(const JsonParseError& error, std::ostream* os);

class LYR_API JsonDocument
{
public:
    // A null document.
    JsonDocument() noexcept = default;
    JsonDocument(const JsonDocument& other) noexcept;
    JsonDocument(JsonDocument&& other) noexcept;
    JsonDocument& operator=(const JsonDocument& other) noexcept;
    JsonDocument& operator=(JsonDocument&& other) noexcept;
    ~JsonDocument();

    // Reads UTF-8 JSON text (a leading byte-order mark is skipped). Returns a null document
    // when the text is refused; `error`, when given, receives the offset and code (offset 0 and
    // NoError on success).
    [[nodiscard]] static JsonDocument FromJson(const String& json, JsonParseError* error = nullptr);

    [[nodiscard]] bool IsNull() const noexcept { return m_d == nullptr; }
    [[nodiscard]] bool IsObject() const noexcept;
    [[nodiscard]] bool IsArray() const noexcept;
    // The root when it is an object (array); else an empty view.
    [[nodiscard]] JsonObject Object() const;
    [[nodiscard]] JsonArray Array() const;

private:
    friend struct detail::JsonAccess;

    detail::JsonData* m_d = nullptr;
};

} // namespace LYR
