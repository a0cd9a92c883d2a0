/*
 * Runs the JSON parser over whole texts and checks the outcome at three levels: the error code
 * with its byte offset, the value words and bytes inside the parsed block, and the public views.
 * Small helpers build a document from a std::string, then reach past the public classes through
 * JsonAccess to look at the storage. Table rows hold the input next to the expected outcome, so a
 * new case is usually one more row. The later tests turn to the life of the block: its reference
 * count, its size limit, the assertions of the internal accessors and use from several threads.
 */
#include "corelib/json/lyr_jsondocument.h"
#include "corelib/json/lyr_jsonprivate_p.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"

#include "json_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::Std;

namespace {

// The length is passed along instead of being found from a terminator, so the String covers
// exactly the bytes of s.
String Text(const std::string& s)
{
    return String(s.data(), static_cast<unsigned>(s.size()));
}

JsonDocument Parse(const std::string& text, JsonParseError* error = nullptr)
{
    return JsonDocument::FromJson(Text(text), error);
}

// Copies the whole block, from m_raw up to m_size bytes, so two documents can be compared byte for
// byte. A null document has no block and gives an empty vector.
std::vector<unsigned char> Bytes(const JsonDocument& doc)
{
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    if (!d)
        return {};
    return std::vector<unsigned char>(d->m_raw, d->m_raw + d->m_size);
}

// The value word of the root array's element i.
detail::JsonValueWord WordOf(const JsonDocument& doc, unsigned i)
{
    // There is no null check here, so callers must first make sure the parse succeeded. The root
    // container starts right after the header, and Decode splits its table entry into the type,
    // the flag and the value.
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    const detail::JsonContainer root{d->m_raw + detail::kJsonHeaderSize};
    return detail::JsonValueWord::Decode(root.TableAt(i));
}

// Nested(2) gives "[[]]", so depth is the number of arrays open at the deepest point.
std::string Nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// The offset counts bytes from the very start of the text, including a byte-order mark: the mark's
// three bytes plus one brace give offset 4.
struct ErrorRow {
    const char* name;
    std::string text;
    JsonParseError::Code code;
    unsigned offset;
};

} // namespace

// Every refusal stops at the first error with the byte offset where the scanner stood.
TEST(JsonDocumentTest, ErrorCodesAndOffsets)
{
    // Whether the offending character is included depends on the error. In "[1 2]" the scanner has
    // already taken the 2 at index 3, so the offset is 4, while in "[x]" it still stands before
    // the x, at 1. A bad UTF-8 sequence is reported at its first byte. The end of the text also
    // has several codes: "[1 " is an unclosed array, but "[1," expects a value and ends as
    // EndInsideNumber.
    const ErrorRow rows[] = {
        {"empty text", "", JsonParseError::IllegalValue, 0},
        {"spaces only", "  \t ", JsonParseError::IllegalValue, 4},
        {"number root", "1", JsonParseError::IllegalValue, 1},
        {"string root", "\"a\"", JsonParseError::IllegalValue, 1},
        {"text after root", "[1] x", JsonParseError::TextAfterRoot, 4},
        {"comma before brace", "{\"a\":1,}", JsonParseError::ValueMissing, 8},
        {"comma before bracket", "[1,]", JsonParseError::ValueMissing, 4},
        {"comma missing", "[1 2]", JsonParseError::CommaMissing, 4},
        {"array ends after space", "[1 ", JsonParseError::ArrayNotClosed, 3},
        {"array ends in number", "[1", JsonParseError::EndInsideNumber, 2},
        {"array ends after comma", "[1,", JsonParseError::EndInsideNumber, 3},
        {"lone bracket", "[", JsonParseError::ArrayNotClosed, 1},
        {"quote ends text", "[\"a\"", JsonParseError::StringNotClosed, 4},
        {"string never closed", "[\"abc", JsonParseError::StringNotClosed, 5},
        {"colon missing", "{\"a\" 1}", JsonParseError::ColonMissing, 6},
        {"object not closed", "{\"a\":1 \"b\":2}", JsonParseError::ObjectNotClosed, 8},
        {"lone brace", "{", JsonParseError::ObjectNotClosed, 1},
        {"object value ends text", "{\"a\":1", JsonParseError::EndInsideNumber, 6},
        {"short literal", "[tru]", JsonParseError::IllegalValue, 2},
        {"wrong literal", "[nulx]", JsonParseError::IllegalValue, 5},
        {"unknown character", "[x]", JsonParseError::IllegalNumber, 1},
        {"brace as value", "{\"a\":}", JsonParseError::IllegalNumber, 5},
        {"minus alone", "[-]", JsonParseError::IllegalNumber, 2},
        {"exponent without digits", "[1e]", JsonParseError::IllegalNumber, 3},
        {"number out of range", "[1e400]", JsonParseError::IllegalNumber, 6},
        {"escape at end", "[\"\\", JsonParseError::IllegalEscape, 3},
        {"short unicode escape", "[\"\\u12\"]", JsonParseError::IllegalEscape, 7},
        {"overlong UTF-8", "[\"\xC0\x80\"]", JsonParseError::IllegalUtf8, 2},
        {"surrogate in UTF-8", "[\"a\xED\xA0\x80\"]", JsonParseError::IllegalUtf8, 3},
        {"UTF-8 cut by the end", "[\"\xE2\x82", JsonParseError::IllegalUtf8, 2},
        {"byte F5", "[\"\xF5\x80\x80\x80\"]", JsonParseError::IllegalUtf8, 2},
        {"1025 nested arrays", Nested(1025), JsonParseError::NestingTooDeep, 1025},
        {"short byte-order mark", "\xEF\xBB\xBF", JsonParseError::IllegalValue, 1},
        {"byte-order mark then brace", "\xEF\xBB\xBF{", JsonParseError::ObjectNotClosed, 4},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with a code and offset that no row expects as a pair, so a parser that failed
        // without filling in the error would not pass.
        JsonParseError error(99, JsonParseError::TextAfterRoot);
        const JsonDocument doc = Parse(row.text, &error);
        EXPECT_TRUE(doc.IsNull());
        EXPECT_EQ(error, JsonParseError(row.offset, row.code));
    }
}

TEST(JsonDocumentTest, AcceptedTexts)
{
    // These rows mark how lenient the parser is: an escape of an unlisted character and raw
    // control characters inside a string are accepted. 1024 levels is the deepest nesting allowed,
    // as 1025 is refused above.
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"trailing white space", "[1] \r\n\t "},
        {"byte-order mark", "\xEF\xBB\xBF[1]"},
        {"1024 nested arrays", Nested(1024)},
        {"escape of another character", "[\"\\x\"]"},
        {"control character in a string", "[\"a\tb\x01\"]"},
        {"literals", "[null, true, false]"},
        {"numbers", "[0, -0, 1.5, -2e-3, 1E+2, 33554431]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Prefilled with an error to show that a successful parse resets it to the default.
        JsonParseError error(5, JsonParseError::IllegalValue);
        EXPECT_FALSE(Parse(row.text, &error).IsNull());
        EXPECT_EQ(error, JsonParseError());
    }
}

TEST(JsonDocumentTest, EmptyContainerBytes)
{
    // The expected block of an empty array is that of an empty object with byte 12 cleared, so the
    // two kinds differ in that byte alone. The white space in " [ ] " leaves no trace in the
    // block.
    const std::vector<unsigned char> object = {'s', 'j', 'b', 'q', 1, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> array = object;
    array[12] = 0;
    EXPECT_EQ(Bytes(Parse("{}")), object);
    EXPECT_EQ(Bytes(Parse(" [ ] ")), array);
    EXPECT_TRUE(Parse("{}").IsObject());
    EXPECT_TRUE(Parse("[]").IsArray());
    EXPECT_EQ(Parse("{}").Object().Size(), 0);
    EXPECT_TRUE(Parse("[]").Array().IsEmpty());
}

// Small integers live in the value word; everything else is a double stored out of line.
TEST(JsonDocumentTest, NumberStorage)
{
    // The limit for inline storage is 2^25 - 1 = 33554431 in both directions; one step further
    // goes out of line. The spelling matters as well as the value: 1.0 and 1e2 are whole numbers,
    // yet a fraction or exponent sends them out of line.
    const struct {
        const char* text;
        bool inlined;
        double value;
    } rows[] = {
        {"[33554431]", true, 33554431.0},
        {"[-33554431]", true, -33554431.0},
        {"[0]", true, 0.0},
        {"[33554432]", false, 33554432.0},
        {"[-33554432]", false, -33554432.0},
        {"[1.0]", false, 1.0},
        {"[1e2]", false, 100.0},
        {"[-0.5]", false, -0.5},
        {"[12345678901]", false, 12345678901.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const JsonDocument doc = Parse(row.text);
        ASSERT_FALSE(doc.IsNull());
        const detail::JsonValueWord word = WordOf(doc, 0);
        // Both forms carry the type Double, so only the flag tells a reader whether the word holds
        // the number itself or leads to it.
        EXPECT_EQ(word.type, JsonValue::Double);
        EXPECT_EQ(word.latinOrIntValue, row.inlined);
        const JsonValue v = doc.Array().At(0);
        EXPECT_EQ(v.GetType(), JsonValue::Double);
        EXPECT_EQ(v.ToDouble(), row.value);
    }
}

// Strings keep the 8-bit form while every code point fits a byte and the text is short; the
// text read back is the same UTF-8 either way.
TEST(JsonDocumentTest, StringForms)
{
    // U+00E9 fits a byte and stays in the 8-bit form however it was written, while U+20AC does
    // not. The length limit lies between 32767 and 32768 bytes. A lone surrogate forces the 16-bit
    // form and reads back as a question mark. The escaped zero needs an explicit length of 3,
    // because a plain literal would end at the zero.
    const struct {
        const char* name;
        std::string text;
        bool latin;
        std::string utf8;
    } rows[] = {
        {"ASCII", "[\"abc\"]", true, "abc"},
        {"escaped e acute", "[\"\\u00e9\"]", true, "\xC3\xA9"},
        {"UTF-8 e acute", "[\"\xC3\xA9\"]", true, "\xC3\xA9"},
        {"escaped euro", "[\"\\u20ac\"]", false, "\xE2\x82\xAC"},
        {"four-byte character", "[\"a\xF0\x9F\x98\x80\"]", false, "a\xF0\x9F\x98\x80"},
        {"escaped surrogate pair", "[\"\\ud83d\\ude00\"]", false, "\xF0\x9F\x98\x80"},
        {"lone escaped surrogate", "[\"\\ud83dx\"]", false, "?x"},
        {"escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", true, "\"\\/\b\f\n\r\t"},
        {"escaped zero", "[\"a\\u0000b\"]", true, std::string("a\0b", 3)},
        {"escaped non-ASCII character", "[\"\\\xC3\xA9\"]", true, "\xC3\xA9"},
        {"32767 bytes", "[\"" + std::string(32767, 'x') + "\"]", true, std::string(32767, 'x')},
        {"32768 bytes", "[\"" + std::string(32768, 'x') + "\"]", false, std::string(32768, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const JsonDocument doc = Parse(row.text);
        // Must stop the test on failure, since WordOf reads through the data pointer without
        // checking it.
        ASSERT_FALSE(doc.IsNull());
        const detail::JsonValueWord word = WordOf(doc, 0);
        EXPECT_EQ(word.type, JsonValue::StringV);
        EXPECT_EQ(word.latinOrIntValue, row.latin);
        EXPECT_EQ(Std(doc.Array().At(0).ToString()), row.utf8);
    }
    // The four-byte character is stored as a surrogate pair.
    const JsonDocument doc = Parse("[\"\xF0\x9F\x98\x80\"]");
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    // The value of a string word is an offset from the start of the root container, not from the
    // start of the block, so the header size has to be added.
    const char* s = d->m_raw + detail::kJsonHeaderSize + WordOf(doc, 0).value;
    // The 32-bit length counts 16-bit units, so this one character has length 2. For U+1F600,
    // subtracting 0x10000 leaves 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
    // which give the units 0xD83D and 0xDE00 right after the length.
    EXPECT_EQ(detail::lyr_JsonLoad32(s), 2u);
    EXPECT_EQ(detail::lyr_JsonLoad16(s + 4), 0xD83Du);
    EXPECT_EQ(detail::lyr_JsonLoad16(s + 6), 0xDE00u);
}

TEST(JsonDocumentTest, MembersSortedByCodeUnitAndLaterDuplicateWins)
{
    // Seven members go in, but "b" appears twice, so six remain and "b" answers with the later
    // value, 6. The empty key is an ordinary member.
    const JsonDocument doc =
        Parse("{\"b\":1, \"\xE2\x82\xAC\":2, \"ab\":3, \"\xC3\xA9\":4, \"a\":5, \"b\":6, \"\":7}");
    ASSERT_TRUE(doc.IsObject());
    const JsonObject o = doc.Object();
    ASSERT_EQ(o.Size(), 6);
    const detail::JsonData* d = detail::JsonAccess::Data(o);
    const char* c = detail::JsonAccess::Container(o);
    // A prefix sorts before the longer key, so "a" comes before "ab", and the last two follow by
    // their units 0xE9 and 0x20AC.
    const std::vector<std::string> order = {"", "a", "ab", "b", "\xC3\xA9", "\xE2\x82\xAC"};
    for (int i = 0; i < o.Size(); ++i)
        EXPECT_EQ(Std(detail::lyr_JsonMemberKey(d, c, i)), order[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(o.Value("b").ToDouble(), 6.0);
    EXPECT_EQ(o.Value("\xE2\x82\xAC").ToDouble(), 2.0);
    EXPECT_EQ(o.Value("\xC3\xA9").ToDouble(), 4.0);
    EXPECT_EQ(o.Value("").ToDouble(), 7.0);
    EXPECT_TRUE(o.Contains("ab"));
    // Near misses for the lookup: "abc" only extends an existing key, and "B" differs from "b" in
    // case alone.
    EXPECT_FALSE(o.Contains("abc"));
    EXPECT_FALSE(o.Contains("B"));
    EXPECT_TRUE(o.Value("c").IsUndefined());
}

TEST(JsonDocumentTest, ViewsAndValues)
{
    // The seven elements of the list cover each kind of value, so index 7 is the first one past
    // the end. Reading there, or at a negative index, gives an undefined value and no failure.
    const JsonDocument doc = Parse("{\"list\":[1,\"two\",[3],{\"four\":4},null,true,false], \"n\":{}}");
    ASSERT_FALSE(doc.IsNull());
    EXPECT_FALSE(doc.IsArray());
    EXPECT_TRUE(doc.Array().IsEmpty());

    const JsonArray list = doc.Object().Value("list").ToArray();
    ASSERT_EQ(list.Size(), 7);
    EXPECT_EQ(list.At(0).ToDouble(), 1.0);
    EXPECT_EQ(Std(list.At(1).ToString()), "two");
    EXPECT_EQ(list.At(2).ToArray().At(0).ToDouble(), 3.0);
    EXPECT_EQ(list.At(3).ToObject().Value("four").ToDouble(), 4.0);
    EXPECT_EQ(list.At(4).GetType(), JsonValue::Null);
    EXPECT_TRUE(list.At(5).ToBool());
    // The argument is a fallback for values of another type; a stored false must win over it.
    EXPECT_FALSE(list.At(6).ToBool(true));
    EXPECT_TRUE(list.At(7).IsUndefined());
    EXPECT_TRUE(list.At(-1).IsUndefined());

    // The wrong kind answers with its empty or fallback form.
    EXPECT_TRUE(list.At(1).ToArray().IsEmpty());
    EXPECT_TRUE(list.At(0).ToObject().IsEmpty());
    EXPECT_EQ(Std(list.At(0).ToString()), "");
    EXPECT_EQ(list.At(1).ToDouble(-1.0), -1.0);
    EXPECT_TRUE(JsonObject().Value("a").IsUndefined());
    EXPECT_FALSE(JsonObject().Contains("a"));
    EXPECT_TRUE(JsonArray().At(0).IsUndefined());
    EXPECT_TRUE(JsonDocument().Object().IsEmpty());
    // A value built from its type alone holds zero. Its type matches, so the fallback 7.0 is not
    // used.
    EXPECT_EQ(JsonValue(JsonValue::Double).ToDouble(7.0), 0.0);
    EXPECT_TRUE(JsonValue(JsonValue::Undefined).IsUndefined());

    // Views keep the block alive after the document is gone; string copies own their text.
    JsonObject inner;
    // Both variables are declared outside the inner scope so that they outlive the document they
    // are filled from.
    JsonValue text;
    {
        const JsonDocument local = Parse("{\"o\":{\"k\":\"v\"}}");
        inner = local.Object().Value("o").ToObject();
        text = inner.Value("k");
    }
    // The original is overwritten after the copy is made, so the copy can only pass if it does not
    // depend on the original's text.
    JsonValue copy = text;
    text = JsonValue();
    EXPECT_EQ(Std(copy.ToString()), "v");
    EXPECT_EQ(Std(inner.Value("k").ToString()), "v");
}

TEST(JsonDocumentTest, ReferenceCountOfTheBlock)
{
    const JsonDocument doc = Parse("[[1]]");
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    EXPECT_EQ(d->m_ref.load(), 1);
    {
        const JsonArray a = doc.Array();
        const JsonValue v = a.At(0);
        JsonArray moved = v.ToArray();
        const JsonArray b = std::move(moved);
        // The four holders are doc, a, v and b. The move hands the reference of moved over to b,
        // so the count stays at 4; a copy would have made it 5.
        EXPECT_EQ(d->m_ref.load(), 4);
    }
    EXPECT_EQ(d->m_ref.load(), 1);
}

// A document that would outgrow its limit is refused before it grows (the real limit is the
// 27-bit offset range; the scanner takes a lower one here).
TEST(JsonDocumentTest, DocumentTooLarge)
{
    // The text is 1 + 100 * 11 + 2 = 1103 bytes long. The string characters alone come to 800
    // bytes, well beyond the limit of 256 but within 4096.
    std::string text = "[";
    for (int i = 0; i < 100; ++i)
        text += "\"abcdefgh\",";
    text += "1]";
    JsonParseError error;
    JsonScanner small(text.data(), text.data() + text.size(), 256);
    EXPECT_EQ(small.Parse(&error), nullptr);
    EXPECT_EQ(error.GetError(), JsonParseError::DocumentTooLarge);
    // An offset before the end of the text shows that the scanner gave up on the way, not after
    // reading everything.
    EXPECT_LT(error.GetOffset(), text.size());

    JsonScanner enough(text.data(), text.data() + text.size(), 4096);
    detail::JsonData* d = enough.Parse(&error);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(error, JsonParseError());
    EXPECT_LE(d->m_size, 4096u);
    // Parse returned the bare block with no document to hold it, so the test has to drop the
    // reference itself.
    detail::lyr_JsonDeref(d);
}

// The internal accessors check what their callers must guarantee.
TEST(JsonDocumentTest, AccessorAssertions)
{
    // The element positions matter below: 0 is an inline integer, 1 an 8-bit string, 2 a 16-bit
    // string, 3 a boolean, 4 an array and 5 a double stored out of line. Each accessor is handed a
    // word it must refuse.
    const JsonDocument doc = Parse("[1, \"a\", \"\\u20ac\", true, [], 2.5]");
    const detail::JsonData* d = detail::JsonAccess::Data(doc);
    const char* root = d->m_raw + detail::kJsonHeaderSize;
    const auto word = [&](unsigned i) { return WordOf(doc, i); };
    const JsonDocument object = Parse("{\"a\":1,\"\\u20ac\":2}");
    const char* o = detail::JsonAccess::Data(object)->m_raw + detail::kJsonHeaderSize;
    // Table entries of an object are offsets from its own container. Members are sorted, so entry
    // 0 is "a" with an 8-bit key and entry 1 is the euro sign with a 16-bit key.
    const char* latinEntry = o + detail::JsonContainer{o}.TableAt(0);
    const char* wideEntry = o + detail::JsonContainer{o}.TableAt(1);

    // Returns the text of the failed condition and cuts off everything from " in file", which
    // depends on where the source lies. A call that passes its checks gives "no assertion", which
    // matches none of the expected texts.
    const auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const AssertionViolationException& e) {
            const std::string text = Std(e.message());
            return text.substr(0, text.find(" in file"));
        }
        return "no assertion";
    };
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonToBool(word(0)); }), "type == JsonValue::Bool");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonToDouble(root, word(3)); }), "type == JsonValue::Double");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonLatinString(root, word(2)); }),
              "type == JsonValue::StringV && latinOrIntValue");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonUtf16String(root, word(1)); }),
              "type == JsonValue::StringV && !latinOrIntValue");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonContainerOf(root, word(5)); }),
              "type == JsonValue::Array || type == JsonValue::Object");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonLatinKey(wideEntry); }), "value.latinKey");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonUtf16Key(latinEntry); }), "!value.latinKey");
    // One argument is null at a time, so the message shows which of the two checks fired.
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonFindMember(nullptr, o, "a"); }), "d");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonFindMember(detail::JsonAccess::Data(object), nullptr, "a"); }),
              "o");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonElement(nullptr, root, 0); }), "data");
    EXPECT_EQ(message([&] { (void)detail::lyr_JsonElement(detail::JsonAccess::Data(doc), nullptr, 0); }), "array");
    // The same two entries, read with the matching accessor, give their keys back; this shows that
    // the refusals above come from the mismatch and not from broken entries.
    EXPECT_EQ(Std(detail::lyr_JsonLatinKey(latinEntry)), "a");
    EXPECT_EQ(Std(detail::lyr_JsonUtf16Key(wideEntry)), "\xE2\x82\xAC");
}

// Views of one document are copied and dropped on several threads at once.
TEST(JsonDocumentTest, ViewsSharedAcrossThreads)
{
    const JsonDocument doc = Parse("{\"a\":[1,2,3],\"b\":\"text\"}");
    // Atomic, because all four threads may add to it at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Each round takes and drops several references to the one block, so 8000 rounds
                // in total compete for the same counter.
                const JsonObject o = doc.Object();
                const JsonArray a = o.Value("a").ToArray();
                if (a.Size() != 3 || a.At(2).ToDouble() != 3.0 || Std(o.Value("b").ToString()) != "text")
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // With the threads joined, only doc still holds the block. A lost increment or decrement would
    // show up here as another number.
    EXPECT_EQ(detail::JsonAccess::Data(doc)->m_ref.load(), 1);
}
