/*
 * Owns a reference to the block that a scan of JSON text produced and hands out root views on it.
 * FromJson adopts the scanner's result; the root's header sits straight after the block header,
 * and its kind decides between Object and Array. The views take references of their own, so they
 * may outlive the document.
 */
#include "corelib/json/lyr_jsondocument.h"

#include "corelib/json/lyr_jsonprivate_p.h"

#include <ostream>

namespace LYR {

void PrintTo(const JsonParseError& error, std::ostream* os)
{
    *os << "error " << static_cast<unsigned>(error.GetError()) << " at " << error.GetOffset();
}

JsonDocument::JsonDocument(const JsonDocument& other) noexcept : m_d(other.m_d)
{
    detail::lyr_JsonRef(m_d);
}

JsonDocument::JsonDocument(JsonDocument&& other) noexcept : m_d(other.m_d)
{
    other.m_d = nullptr;
}

JsonDocument& JsonDocument::operator=(const JsonDocument& other) noexcept
{
    detail::lyr_JsonRef(other.m_d);
    detail::lyr_JsonDeref(m_d);
    m_d = other.m_d;
    return *this;
}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept
{
    if (this != &other) {
        detail::lyr_JsonDeref(m_d);
        m_d = other.m_d;
        other.m_d = nullptr;
    }
    return *this;
}

JsonDocument::~JsonDocument()
{
    detail::lyr_JsonDeref(m_d);
}

JsonDocument JsonDocument::FromJson(const String& json, JsonParseError* error)
{
    JsonScanner scanner(json.c_str(), json.c_str() + json.Length());
    // A refused text gives a null block, and adopting that yields the null document.
    return detail::JsonAccess::MakeDocument(scanner.Parse(error));
}

bool JsonDocument::IsObject() const noexcept
{
    return m_d && detail::JsonContainer{m_d->m_raw + detail::kJsonHeaderSize}.IsObject();
}

bool JsonDocument::IsArray() const noexcept
{
    // The scanner admits just two kinds of root, so a root that is not an object is an array.
    return m_d && !detail::JsonContainer{m_d->m_raw + detail::kJsonHeaderSize}.IsObject();
}

JsonObject JsonDocument::Object() const
{
    return IsObject() ? detail::JsonAccess::MakeObject(m_d, m_d->m_raw + detail::kJsonHeaderSize) : JsonObject();
}

JsonArray JsonDocument::Array() const
{
    return IsArray() ? detail::JsonAccess::MakeArray(m_d, m_d->m_raw + detail::kJsonHeaderSize) : JsonArray();
}

} // namespace LYR
