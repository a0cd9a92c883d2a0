// Our reader beside Qt 5.15's QJsonDocument::fromJson over random mutations of valid texts: both
// must accept the same texts and read back the same values. Where the two differ by design the
// difference is counted and listed, never failed:
//  - a backslash before a non-ASCII character escapes that whole UTF-8 character here; Qt takes
//    the single byte as a Latin-1 code point (so each accepts texts the other refuses);
//  - a negative zero written with a fraction or exponent ("-0.0", "-0e1") stays -0.0 here, as the
//    number conversion gives it; Qt stores an integral double as an integer and loses the sign;
//  - a number too small for a double ("1e-400") reads as the conversion rounds it (0 or a
//    subnormal) here; Qt refuses the text.
// Error codes are not compared: where Qt's codes differ the reader's own table holds (see
// json_test.cpp).

#include "corelib/json/lyr_jsondocument.h"
#include "corelib/json/lyr_jsonprivate_p.h"

#include "corelib/lyr_string.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include "json_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace LYR;
using LYR::test::Std;

namespace {

// Builds failure messages that stay readable when a mutated text holds control or non-ASCII bytes.
// Each byte outside 32..126 becomes a two-digit hex escape, so 0xC3 gives "\xC3": 0xC3 >> 4 is 12,
// the digit C, and 0xC3 & 15 is 3.
std::string Printable(const std::string& text)
{
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    // The loop variable must be unsigned: as a signed char, 0xC3 would be negative and the shift
    // would index before the digit table.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A backslash whose next byte is not ASCII.
bool EscapesNonAscii(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') {
            if (static_cast<unsigned char>(text[i + 1]) >= 0x80)
                return true;
            // Steps over the escaped byte so that it cannot start an escape itself. In two
            // backslashes followed by 0xC3, the pair is consumed together and the result is false.
            ++i;
        }
    }
    return false;
}

// Whether Qt refused the number around `offset` because it underflows.
bool UnderflowAt(const std::string& text, int offset)
{
    const auto inNumber = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    // A negative offset counts as 0 and one beyond the text as its end, so both scans stay in
    // range.
    std::size_t end = std::min(text.size(), static_cast<std::size_t>(offset < 0 ? 0 : offset));
    while (end < text.size() && inNumber(text[end]))
        ++end;
    std::size_t begin = end;
    while (begin > 0 && inNumber(text[begin - 1]))
        --begin;
    const std::string number = text.substr(begin, end - begin);
    if (number.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // be taken for this number's.
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    // ERANGE alone is not enough, because overflow reports it too. "1e400" gives an infinite
    // value, which fails the DBL_MIN test.
    return errno == ERANGE && std::fabs(value) < DBL_MIN;
}

// Walks both trees in step, recursing through Diff, DiffArray and DiffObject, and returns the
// first difference with its path, such as "/list/2: ...". An empty string means equal all the way
// up, so every message must be non-empty.
class Comparer
{
public:
    // Empty when equal; else where and how they differ.
    std::string Diff(const JsonValue& ours, const QJsonValue& qt, const std::string& path)
    {
        switch (ours.GetType()) {
        case JsonValue::Null:
            return qt.isNull() ? "" : path + ": null against another type";
        case JsonValue::Bool:
            return qt.isBool() && qt.toBool() == ours.ToBool() ? "" : path + ": boolean";
        case JsonValue::Double: {
            if (!qt.isDouble())
                return path + ": number against another type";
            const double x = ours.ToDouble();
            const double y = qt.toDouble();
            // Numbers must match exactly, with no tolerance, since both sides convert the same
            // digits to a double.
            if (x != y)
                return path + ": number " + std::to_string(x) + " against " + std::to_string(y);
            // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign. It is only
            // noted here and the values still count as equal.
            if (std::signbit(x) != std::signbit(y))
                m_negativeZero = true;
            return "";
        }
        case JsonValue::StringV: {
            if (!qt.isString())
                return path + ": string against another type";
            // Both strings are compared as UTF-8 with explicit lengths, so an embedded NUL does
            // not cut the comparison short.
            const std::string x = Std(ours.ToString());
            const QByteArray y = qt.toString().toUtf8();
            return x == std::string(y.constData(), static_cast<std::size_t>(y.size()))
                       ? ""
                       : path + ": string \"" + Printable(x) + "\" against \"" + Printable(y.toStdString()) + "\"";
        }
        case JsonValue::Array:
            return qt.isArray() ? DiffArray(ours.ToArray(), qt.toArray(), path)
                                : path + ": array against another type";
        case JsonValue::Object:
            return qt.isObject() ? DiffObject(ours.ToObject(), qt.toObject(), path)
                                 : path + ": object against another type";
        default:
            return path + ": undefined value";
        }
    }

    std::string DiffArray(const JsonArray& ours, const QJsonArray& qt, const std::string& path)
    {
        // Equal sizes are settled first, so the index below is valid on both sides.
        if (ours.Size() != qt.size())
            return path + ": " + std::to_string(ours.Size()) + " elements against " + std::to_string(qt.size());
        for (int i = 0; i < ours.Size(); ++i) {
            std::string d = Diff(ours.At(i), qt.at(i), path + "/" + std::to_string(i));
            if (!d.empty())
                return d;
        }
        return "";
    }

    // Both keep members sorted by UTF-16 code unit, so they pair up by position.
    std::string DiffObject(const JsonObject& ours, const QJsonObject& qt, const std::string& path)
    {
        if (ours.Size() != qt.size())
            return path + ": " + std::to_string(ours.Size()) + " members against " + std::to_string(qt.size());
        // Members are read by position from the stored data rather than looked up by key, so order
        // and content are checked independently of the lookup, which is tested separately below.
        detail::JsonData* d = detail::JsonAccess::Data(ours);
        const char* o = detail::JsonAccess::Container(ours);
        int i = 0;
        for (auto it = qt.begin(); it != qt.end(); ++it, ++i) {
            const std::string key = Std(detail::lyr_JsonMemberKey(d, o, i));
            const QByteArray qtKey = it.key().toUtf8();
            if (key != std::string(qtKey.constData(), static_cast<std::size_t>(qtKey.size())))
                return path + ": key \"" + Printable(key) + "\" against \"" + Printable(qtKey.toStdString()) + "\"";
            // A key with a lone surrogate reads back with "?" in its place, which is another key.
            if (key.find('?') == std::string::npos && !ours.Contains(detail::lyr_JsonMemberKey(d, o, i)))
                return path + ": key \"" + Printable(key) + "\" not found by lookup";
            std::string diff = Diff(detail::lyr_JsonMemberValue(d, o, i), it.value(), path + "/" + key);
            if (!diff.empty())
                return diff;
        }
        return "";
    }

    // Stays set once any number in the tree differs in sign. A fresh Comparer per text therefore
    // counts texts, not zeros.
    bool m_negativeZero = false;
};

// Valid starting texts for the mutations. Between them they cover escapes, surrogate pairs,
// multi-byte keys out of sorted order, empty containers, deep nesting and an integer beyond the
// signed 64-bit range.
const std::vector<std::string>& Seeds()
{
    static const std::vector<std::string> seeds = {
        R"({"name":"x","list":[1,2.5,-3e2,true,false,null,"s\u00e9\n\"q\""],"o":{"k":"v","a":[],"e":{}}})",
        "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", {\"\xE2\x82\xAC\":1,\"\xC3\xA9\":2,\"e\":3}, 0.1, -0, "
        "33554431, "
        "33554432, -1.5e-7, \"\\ud83d\\ude00\\u0041\\/\"]",
        R"({"name":"Blacklist","version":"1.0","entries":[{"id":1,"description":"old driver",)"
        R"("os":{"type":"win","version":{"op":">=","value":"6.1"}},"vendor_id":"0x10de","device_id":["0x0402","0x0404"],)"
        R"("driver_version":{"op":"<=","value":"8.15.10.2702"},"features":["disable_desktopgl"]},)"
        R"({"id":2,"description":"another","vendor_id":"0x8086","features":["disable_rotation","disable_program_cache"]}]})",
        "[[[[[]]]],{\"a\":{\"b\":{\"c\":[null]}}},\"\",\"\\t\\b\\f\\r\",1e10,12345678901234567890]",
    };
    return seeds;
}

// Applies one to three random edits: replace, insert, erase, copy a fragment elsewhere, or
// truncate. It works on bytes, so it can split a UTF-8 sequence. It stops early once the text is
// empty, which also keeps the modulo by text.size() from dividing by zero.
std::string Mutate(std::string text, std::mt19937& rng)
{
    // The explicit length 13 keeps the final NUL byte in the set; without it the literal would end
    // there.
    static const std::string kBytes = std::string("[]{},:\"\\u0123456789abcdef-+.eEtrnulsx \n\t") +
                                      std::string("\x80\xBF\xC3\xA9\xE2\x82\xAC\xF0\x9F\xFF\xC0\xED\x00", 13);
    const auto pick = [&] { return kBytes[rng() % kBytes.size()]; };
    const unsigned count = 1 + rng() % 3;
    for (unsigned k = 0; k < count && !text.empty(); ++k) {
        // The position may equal the size, which lets an insertion append. Replacing and erasing
        // need an existing byte, so they check for that and otherwise leave the text alone.
        const std::size_t at = rng() % (text.size() + 1);
        switch (rng() % 5) {
        case 0:
            if (at < text.size())
                text[at] = pick();
            break;
        case 1:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), pick());
            break;
        case 2:
            if (at < text.size())
                text.erase(at, 1 + rng() % 3);
            break;
        case 3:
            text.insert(at, text.substr(rng() % text.size(), 1 + rng() % 8));
            break;
        default:
            text.resize(at);
            break;
        }
    }
    return text;
}

} // namespace

TEST(JsonDifferentialTest, AcceptsAndReadsLikeQt)
{
    // The fixed seed makes a rerun of the same build draw the same mutations, so a reported
    // difference can be reproduced.
    std::mt19937 rng(20240611);
    std::map<std::string, int> listed;
    std::vector<std::string> unexplained;
    int bothAccepted = 0;
    int bothRefused = 0;
    constexpr int kTexts = 30000;
    for (int n = 0; n < kTexts; ++n) {
        const std::string& seed = Seeds()[static_cast<std::size_t>(n) % Seeds().size()];
        // The first round passes each seed through unchanged, so the plain valid texts are
        // compared too.
        const std::string text = n < static_cast<int>(Seeds().size()) ? seed : Mutate(seed, rng);

        // The length is passed explicitly because mutations can put NUL bytes inside the text.
        const JsonDocument ours = JsonDocument::FromJson(String(text.data(), static_cast<unsigned>(text.size())));
        QJsonParseError qtError;
        const QJsonDocument qt =
            QJsonDocument::fromJson(QByteArray(text.data(), static_cast<int>(text.size())), &qtError);

        // A null document means the text was refused. When only one side refuses there are no
        // values to compare, so the text is either put down to a known difference or kept as
        // unexplained.
        if (ours.IsNull() != qt.isNull()) {
            if (EscapesNonAscii(text))
                ++listed["backslash before a non-ASCII character"];
            else if (!ours.IsNull() && qtError.error == QJsonParseError::IllegalNumber &&
                     UnderflowAt(text, qtError.offset))
                ++listed["number below the smallest double"];
            else
                unexplained.push_back((ours.IsNull() ? "refused here only: " : "accepted here only: ") +
                                      Printable(text));
            continue;
        }
        if (ours.IsNull()) {
            ++bothRefused;
            continue;
        }
        ++bothAccepted;
        Comparer comparer;
        std::string diff;
        // The root kinds must agree before either side is unwrapped as an object or array.
        if (ours.IsObject() != qt.isObject())
            diff = "root kind";
        else if (ours.IsObject())
            diff = comparer.DiffObject(ours.Object(), qt.object(), "");
        else
            diff = comparer.DiffArray(ours.Array(), qt.array(), "");
        if (!diff.empty())
            unexplained.push_back(diff + " in " + Printable(text));
        if (comparer.m_negativeZero)
            ++listed["negative zero with a fraction or exponent"];
    }

    std::cout << "[ listed   ] " << bothAccepted << " texts accepted by both, " << bothRefused
              << " refused by both\n";
    for (const auto& [what, count] : listed)
        std::cout << "[ listed   ] " << what << ": " << count << " texts\n";
    // Guards against a run that proves nothing: over 1500 of the 30000 texts must be accepted by
    // both and over 7500 refused by both. Changes to the seeds or to the mutation mix can shift
    // these shares.
    EXPECT_GT(bothAccepted, kTexts / 20);
    EXPECT_GT(bothRefused, kTexts / 4);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(unexplained.empty()) << unexplained.size()
                                     << " unexplained differences, first: " << unexplained.front();
}
