// Feeds arbitrary bytes to the JSON reader of lyrix. A refused text must carry an error code and
// an offset inside the text; an accepted one is walked whole: every value is read back, every
// member is found again by its key, and every container's table stays inside the document.
#include "corelib/json/lyr_jsondocument.h"
#include "corelib/json/lyr_jsonprivate_p.h"

#include "corelib/lyr_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace LYR;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Walk(const JsonValue& value, const detail::JsonData* d);

void CheckContainer(const detail::JsonData* d, const char* c)
{
    const detail::JsonContainer container{c};
    const char* const begin = d->m_raw;
    const char* const end = d->m_raw + d->m_size;
    Require(c >= begin + detail::kJsonHeaderSize && c + detail::kJsonContainerHeaderSize <= end);
    Require(container.Size() <= static_cast<std::size_t>(end - c));
    Require(container.Count() == 0 || container.TableOffset() + 4ull * container.Count() == container.Size());
}

void WalkObject(const JsonObject& object)
{
    detail::JsonData* d = detail::JsonAccess::Data(object);
    const char* o = detail::JsonAccess::Container(object);
    CheckContainer(d, o);
    for (int i = 0; i < object.Size(); ++i) {
        const String key = detail::lyr_JsonMemberKey(d, o, i);
        const JsonValue value = detail::lyr_JsonMemberValue(d, o, i);
        // A key with a lone surrogate reads back with "?" in its place, which is another key.
        if (std::memchr(key.c_str(), '?', key.Length()) == nullptr) {
            Require(object.Contains(key));
            Require(object.Value(key).GetType() == value.GetType());
        }
        Walk(value, d);
    }
}

void Walk(const JsonValue& value, const detail::JsonData* d)
{
    switch (value.GetType()) {
    case JsonValue::Null:
    case JsonValue::Bool:
    case JsonValue::Double:
        break;
    case JsonValue::StringV:
        (void)value.ToString().Length();
        break;
    case JsonValue::Array: {
        const JsonArray array = value.ToArray();
        CheckContainer(d, detail::JsonAccess::Container(array));
        for (int i = 0; i < array.Size(); ++i)
            Walk(array.At(i), d);
        Require(array.At(array.Size()).IsUndefined());
        break;
    }
    case JsonValue::Object:
        WalkObject(value.ToObject());
        break;
    default:
        Require(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const String text(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    JsonParseError error(1, JsonParseError::IllegalValue);
    const JsonDocument doc = JsonDocument::FromJson(text, &error);
    if (doc.IsNull()) {
        Require(error.GetError() >= JsonParseError::ObjectNotClosed &&
                error.GetError() <= JsonParseError::TextAfterRoot);
        Require(error.GetOffset() <= size);
        return 0;
    }
    Require(error == JsonParseError());
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    Require(d->m_size <= detail::kJsonMaxDocumentSize && d->m_size % 4 == 0);
    Require(detail::lyr_JsonLoad32(d->m_raw) == detail::kJsonTag);
    if (doc.IsObject()) {
        WalkObject(doc.Object());
    } else {
        const JsonArray root = doc.Array();
        CheckContainer(d, detail::JsonAccess::Container(root));
        for (int i = 0; i < root.Size(); ++i)
            Walk(root.At(i), d);
    }
    return 0;
}
