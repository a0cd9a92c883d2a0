/*
 * Turns the text of C++ method declarations into signature forms and keeps methods, properties,
 * enumerations and class infos in ordered tables for each meta-object. Registration runs from the
 * declaration through the tokenizer and the parser to one key per form, and the key decides where
 * the entry is stored. Lookups by index, signature or name start with the object's own table, in
 * descending key order, and go on into the superclass with the count running on. The lookups in
 * MetaObject read the raw pointer m_tables, which MetaObjectImpl must set again whenever its
 * shared m_d changes. One enumeration registry, behind a mutex, is shared by the whole process.
 */
#include "corelib/kernel/lyr_metaobject.h"

#include "corelib/lyr_global.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace LYR {

namespace {

// ---------------------------------------------------------------------------------------
// The declaration parser

struct Token {
    std::string m_text;
    bool m_word; // false: one of the twelve punctuation bytes
};

// Compares with fixed characters instead of asking the C library, so the locale has no influence
// and bytes above 127 become part of a word.
bool lyr_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool lyr_IsPunctuation(char c)
{
    // strchr also finds the terminating zero of its text, so without the first test '\0' would
    // count as punctuation.
    return c != '\0' && std::strchr("*&=,[](){}<>", c) != nullptr;
}

// Splits at blanks and around punctuation. A colon is neither, so a qualified name stays one word:
// "void f(a::B*)" gives void, f, (, a::B, *, ). The text must not be null.
std::vector<Token> lyr_Tokenize(const char* text)
{
    std::vector<Token> tokens;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty())
            tokens.push_back(Token{std::move(word), true});
        // A moved-from string has an unspecified content, so it is emptied before the next word is
        // collected.
        word.clear();
    };
    for (const char* p = text; *p; ++p) {
        if (lyr_IsBlank(*p)) {
            endWord();
        } else if (lyr_IsPunctuation(*p)) {
            endWord();
            tokens.push_back(Token{std::string(1, *p), false});
        } else {
            word += *p;
        }
    }
    // The last word has no delimiter after it and would be lost without this call.
    endWord();
    return tokens;
}

// A declaration outside the grammar.
struct Unparsable {};

// Reads the tokens once from left to right: specifiers, return type, name, parameters. It keeps a
// reference to the token list, which must outlive the parser. Failure at any depth is thrown as
// Unparsable, so no half-filled result reaches the caller.
class DeclarationParser
{
public:
    explicit DeclarationParser(const std::vector<Token>& tokens) : m_tokens(tokens) {}

    // Throws Unparsable for a text outside the grammar; the flag tells a missing "(" after
    // the name, which is reported.
    MetaObject::Declaration Parse(bool& noParenthesis)
    {
        noParenthesis = false;
        MetaObject::Declaration result;
        std::vector<Token> returnType;
        std::size_t i = 0;
        // These words are accepted in any order and dropped, so they do not show up in the return
        // type; const and volatile after them are part of the type and are kept.
        while (IsWord(i, "static") || IsWord(i, "inline") || IsWord(i, "virtual") || IsWord(i, "enum"))
            ++i;
        while (IsWord(i, "const") || IsWord(i, "volatile"))
            returnType.push_back(m_tokens[i++]);
        if (!IsWord(i))
            throw Unparsable{};
        // The base of the return type is exactly one word; template arguments, then pointer,
        // reference and const tokens may follow it.
        returnType.push_back(m_tokens[i++]);
        if (Is(i, '<'))
            i = CopyBracketed(i, m_tokens.size(), returnType);
        while (Is(i, '*') || Is(i, '&') || IsWord(i, "const"))
            returnType.push_back(m_tokens[i++]);
        if (!IsWord(i))
            throw Unparsable{};
        const std::string name = m_tokens[i++].m_text;
        if (!Is(i, '(')) {
            noParenthesis = true;
            throw Unparsable{};
        }
        // Tokens after this bracket, such as the const of a const method, are not looked at.
        const std::size_t close = MatchingClose(i, m_tokens.size());

        std::vector<std::string> types;
        std::vector<bool> defaults;
        if (close > i + 1) {
            std::size_t begin = i + 1;
            int depth = 0;
            // The loop includes the closing bracket, because that is what ends the last parameter.
            // A comma splits only at depth 0, so "Map<int,bool> m, int n" gives two parameters and
            // not three.
            for (std::size_t k = begin; k <= close; ++k) {
                if (k == close || (depth == 0 && Is(k, ','))) {
                    bool hasDefault = false;
                    String parameterName;
                    types.push_back(ParseParameter(begin, k, parameterName, hasDefault));
                    defaults.push_back(hasDefault);
                    result.m_parameterNames.push_back(parameterName);
                    begin = k + 1;
                } else {
                    depth += Depth(k);
                }
            }
        }

        result.m_returnType = String(Render(returnType).c_str());
        // Each default value adds a form that stops before its parameter. "void f(int a, int b =
        // 1, int c = 2)" gives "f(int)" for p = 1, "f(int,int)" for p = 2 and then the full
        // "f(int,int,int)".
        for (std::size_t p = 0; p < types.size(); ++p) {
            if (defaults[p])
                result.m_forms.push_back(Form(name, types, p));
        }
        // The full form is added unconditionally and last. NormalizeSignature takes the last form,
        // and lyr_ForEachForm marks the ones before it as cloned, so this order must stay.
        result.m_forms.push_back(Form(name, types, types.size()));
        return result;
    }

private:
    bool Is(std::size_t i, char c) const
    {
        // The range check lets callers look one token ahead without testing the size first.
        return i < m_tokens.size() && !m_tokens[i].m_word && m_tokens[i].m_text[0] == c;
    }
    bool IsWord(std::size_t i) const { return i < m_tokens.size() && m_tokens[i].m_word; }
    bool IsWord(std::size_t i, const char* word) const { return IsWord(i) && m_tokens[i].m_text == word; }

    // +1 for an opening bracket, -1 for a closing one, 0 otherwise.
    int Depth(std::size_t i) const
    {
        if (m_tokens[i].m_word)
            return 0;
        switch (m_tokens[i].m_text[0]) {
        case '(':
        case '<':
        case '[':
            return 1;
        case ')':
        case '>':
        case ']':
            return -1;
        case '{':
        case '}':
            throw Unparsable{}; // braced values are outside the grammar
        default:
            return 0;
        }
    }

    // The bracket closing the one at `open`, before `end`; brackets between must pair up.
    std::size_t MatchingClose(std::size_t open, std::size_t end) const
    {
        // Keeps the open brackets as a stack, so that the kinds must match as well as the counts:
        // in "( < ) >" the ")" meets "<" on top and the text is rejected. Braces are rejected
        // wherever they appear.
        std::string openers;
        for (std::size_t k = open; k < end; ++k) {
            if (m_tokens[k].m_word)
                continue;
            const char c = m_tokens[k].m_text[0];
            if (c == '(' || c == '<' || c == '[') {
                openers.push_back(c);
            } else if (c == ')' || c == '>' || c == ']') {
                const char expected = c == ')' ? '(' : c == '>' ? '<' : '[';
                if (openers.empty() || openers.back() != expected)
                    break;
                openers.pop_back();
                if (openers.empty())
                    return k;
            } else if (c == '{' || c == '}') {
                break;
            }
        }
        throw Unparsable{};
    }

    // Appends the bracketed group starting at `open` and returns the index after it.
    std::size_t CopyBracketed(std::size_t open, std::size_t end, std::vector<Token>& out) const
    {
        // The closing bracket belongs to the copied group, hence the + 1 on the end iterator and
        // on the returned index.
        const std::size_t close = MatchingClose(open, end);
        out.insert(out.end(), m_tokens.begin() + static_cast<std::ptrdiff_t>(open),
                   m_tokens.begin() + static_cast<std::ptrdiff_t>(close) + 1);
        return close + 1;
    }

    // One parameter in [begin, end): its type text, name and default mark.
    std::string ParseParameter(std::size_t begin, std::size_t end, String& name, bool& hasDefault) const
    {
        // A default value runs from "=" to the end of the parameter and is dropped.
        int depth = 0;
        // An "=" inside brackets does not start a default value, which is why the depth is
        // followed here too.
        for (std::size_t k = begin; k < end; ++k) {
            if (depth == 0 && Is(k, '=')) {
                if (k + 1 == end)
                    throw Unparsable{};
                hasDefault = true;
                // Shortening the range makes the rest of the method see only type and name. An "="
                // with nothing after it has already been rejected.
                end = k;
                break;
            }
            depth += Depth(k);
        }

        std::vector<Token> type;
        std::string parameterName;
        std::size_t k = begin;
        // The token at end is a comma, a closing bracket or an "=", never a word, so this loop
        // needs no range check. const and volatile stay in the type text; enum is dropped so that
        // "enum E" and "E" give the same signature.
        while (IsWord(k, "const") || IsWord(k, "volatile") || IsWord(k, "enum")) {
            if (!IsWord(k, "enum"))
                type.push_back(m_tokens[k]);
            ++k;
        }
        if (k >= end || !IsWord(k))
            throw Unparsable{};
        // The words are kept as written and not unified: "unsigned" and "unsigned int" remain two
        // different type texts. Another order, such as "long unsigned int x", leaves words over
        // and is rejected at the end.
        if (IsWord(k, "signed") || IsWord(k, "unsigned") || IsWord(k, "short") || IsWord(k, "long")) {
            // Built-in types of several words: signed/unsigned, then short, long or long
            // long, then int, char or double.
            if (IsWord(k, "signed") || IsWord(k, "unsigned"))
                type.push_back(m_tokens[k++]);
            if (k < end && IsWord(k, "short")) {
                type.push_back(m_tokens[k++]);
            } else if (k < end && IsWord(k, "long")) {
                type.push_back(m_tokens[k++]);
                if (k < end && IsWord(k, "long"))
                    type.push_back(m_tokens[k++]);
            }
            if (k < end && (IsWord(k, "int") || IsWord(k, "char") || IsWord(k, "double")))
                type.push_back(m_tokens[k++]);
        } else {
            type.push_back(m_tokens[k++]);
        }

        // Collects what may follow the base type before the name. A const is taken here only right
        // after "*" or "&", as in "char* const p".
        while (k < end) {
            if (Is(k, '<') || Is(k, '[')) {
                k = CopyBracketed(k, end, type);
            } else if (Is(k, '*') || Is(k, '&')) {
                type.push_back(m_tokens[k++]);
            } else if (IsWord(k, "const") && (type.back().m_text == "*" || type.back().m_text == "&")) {
                type.push_back(m_tokens[k++]);
            } else if (Is(k, '(') && Is(k + 1, '*')) {
                // A function-pointer declarator: "(" "*" name ")" and a parameter list; the
                // inner name is the parameter's.
                type.push_back(m_tokens[k]);
                // For example "int (*cb)(int, bool)" gives the type text "int(*)(int,bool)" and
                // the parameter name "cb".
                type.push_back(m_tokens[k + 1]);
                k += 2;
                if (k < end && IsWord(k))
                    parameterName = m_tokens[k++].m_text;
                if (k >= end || !Is(k, ')'))
                    throw Unparsable{};
                type.push_back(m_tokens[k++]);
                if (k >= end || !Is(k, '('))
                    throw Unparsable{};
                k = CopyBracketed(k, end, type);
            } else {
                break;
            }
        }
        // A function-pointer declarator may already have supplied the name; a second word then
        // stays unread and makes the final check fail.
        if (k < end && IsWord(k) && parameterName.empty())
            parameterName = m_tokens[k++].m_text;
        // Array bounds stand after the name but belong to the type: "int v[3]" gives "int[3]" with
        // the name "v".
        while (k < end && Is(k, '['))
            k = CopyBracketed(k, end, type);
        // Every token of the parameter must have been used; anything left over means that the text
        // is outside the grammar.
        if (k != end)
            throw Unparsable{};

        // An unnamed parameter still gets an entry, which keeps the list of names as long as the
        // list of types.
        name = parameterName.empty() ? String("un_named_arg") : String(parameterName.c_str());
        return Render(type);
    }

    // Words apart by one space, punctuation joined, a "const" after "*" or "&" set off.
    static std::string Render(const std::vector<Token>& tokens)
    {
        // The result does not depend on the blanks of the source text: both "const char*const" and
        // "const char * const" become "const char* const".
        std::string text;
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            if (k > 0 && tokens[k].m_word) {
                const Token& previous = tokens[k - 1];
                if (previous.m_word ||
                    (tokens[k].m_text == "const" && (previous.m_text == "*" || previous.m_text == "&")))
                    text += ' ';
            }
            text += tokens[k].m_text;
        }
        return text;
    }

    static String Form(const std::string& name, const std::vector<std::string>& types, std::size_t count)
    {
        // Joins the first count types with bare commas. Blanks inside a type, as in "const char*",
        // are still there; they go only when the table key is made.
        std::string form = name + "(";
        for (std::size_t p = 0; p < count; ++p) {
            if (p > 0)
                form += ',';
            form += types[p];
        }
        form += ')';
        return String(form.c_str());
    }

    const std::vector<Token>& m_tokens;
};

// Gives the spelling that table keys and lookups share, so "f(const char*)" becomes
// "f(constchar*)". Only the space character is removed; rendered forms contain no other blank.
std::string lyr_WithoutBlanks(const char* text)
{
    std::string result;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ')
            result += *p;
    }
    return result;
}

// The parameter types of a signature without blanks, split at the commas outside
// brackets; false when the text is no signature.
bool lyr_SplitParameters(const std::string& signature, std::string& name, std::vector<std::string>& types)
{
    // Without a bracket the whole text is the name and the call succeeds with no types, which lets
    // GetIndexSignal search by a bare name.
    const std::size_t open = signature.find('(');
    name = signature.substr(0, open);
    types.clear();
    if (open == std::string::npos)
        return true;
    if (signature.back() != ')')
        return false;
    int depth = 0;
    std::string current;
    // The bound leaves out the last character, which was just checked to be the closing bracket.
    for (std::size_t k = open + 1; k + 1 < signature.size(); ++k) {
        const char c = signature[k];
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        else if (c == ')' || c == '>' || c == ']')
            --depth;
        if (c == ',' && depth == 0) {
            types.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty list gives no types, but a trailing comma counts: "f()" yields none, "f(int,)"
    // yields "int" and an empty text.
    if (!current.empty() || !types.empty())
        types.push_back(std::move(current));
    return true;
}

// Index 0 is the greatest key: with "a()" and "b()" in the table, 0 is "b()" and 1 is "a()". A new
// key therefore moves every smaller key up by one, so indices hold only while the table does not
// grow. Null for an index outside the table tells the callers to go on with the superclass.
template <class Map>
const typename Map::mapped_type* lyr_OwnAt(const Map& table, int index)
{
    if (index < 0 || index >= static_cast<int>(table.size()))
        return nullptr;
    auto it = table.rbegin();
    std::advance(it, index);
    return &it->second;
}

// The process-wide record of which meta-object registered which enumeration type.
struct EnumRegistry {
    std::mutex m_mutex;
    // The key is the C++ type of the enumeration. The meta-object is referred to and not owned;
    // the String is the name it was registered under.
    std::unordered_map<std::type_index, std::pair<const MetaObject*, String>> m_entries;
};

EnumRegistry& lyr_EnumRegistry()
{
    // Built on the first call, so meta-objects that are set up during static initialisation can
    // already use it.
    static EnumRegistry registry;
    return registry;
}

} // namespace

// ---------------------------------------------------------------------------------------
// MetaObject

MetaObject::~MetaObject() = default;

int MetaObject::GetMethodOffset() const
{
    const MetaObject* super = GetSuperClass();
    return super ? super->GetMethodCount() : 0;
}

int MetaObject::GetPropOffset() const
{
    const MetaObject* super = GetSuperClass();
    return super ? super->GetPropCount() : 0;
}

int MetaObject::GetEnumOffset() const
{
    const MetaObject* super = GetSuperClass();
    return super ? super->GetEnumCount() : 0;
}

unsigned int MetaObject::GetClassInfoOffset() const
{
    const MetaObject* super = GetSuperClass();
    return super ? super->GetClassInfoCount() : 0u;
}

// Walks the tables in the same order as lyr_OwnAt and does not restart the count at a superclass:
// if this class has two methods and the first one of the superclass matches, the result is 2. Such
// an index fits lyr_MethodAt. A class is searched before its superclass, so its own method wins
// over an inherited one with the same signature.
template <class Predicate>
int MetaObject::FindMethodIndex(Predicate predicate) const
{
    int index = 0;
    for (const MetaObject* meta = this; meta; meta = meta->GetSuperClass()) {
        if (!meta->m_tables)
            break;
        const auto& table = meta->m_tables->m_methods;
        for (auto it = table.rbegin(); it != table.rend(); ++it, ++index) {
            if (predicate(it->second))
                return index;
        }
    }
    return -1;
}

// Only spaces are removed; the text is not parsed. "f( int )" finds "f(int)", but "f(int x)"
// becomes "f(intx)" and finds nothing. Forms shortened by default arguments have entries of their
// own and can be found too.
int MetaObject::GetIndexMethod(const char* signature) const
{
    if (!signature)
        return -1;
    const std::string text = lyr_WithoutBlanks(signature);
    return FindMethodIndex([&](const MetaMethod& m) { return text == m.lyr_Signature().c_str(); });
}

int MetaObject::GetIndexSlot(const char* signature) const
{
    if (!signature)
        return -1;
    const std::string text = lyr_WithoutBlanks(signature);
    // The kind is tested inside the predicate, so methods of other kinds are passed over but still
    // counted and the index stays valid for the whole method list.
    return FindMethodIndex([&](const MetaMethod& m) {
        return m.GetMethodType() == MetaMethod::Slot && text == m.lyr_Signature().c_str();
    });
}

int MetaObject::GetIndexSignal(const char* signature) const
{
    if (!signature)
        return -1;
    const std::string text = lyr_WithoutBlanks(signature);
    std::string name;
    std::vector<std::string> wanted;
    if (text.empty() || !lyr_SplitParameters(text, name, wanted))
        return -1;
    // The wanted types need only be the leading ones: "changed(int)" also matches a signal
    // "changed(int,bool)", and a bare "changed" matches any signal of that name. The first match
    // in index order is taken; as ',' sorts after ')', the longer of these two forms is met first.
    return FindMethodIndex([&](const MetaMethod& m) {
        if (m.GetMethodType() != MetaMethod::Signal)
            return false;
        std::string methodName;
        std::vector<std::string> types;
        lyr_SplitParameters(m.lyr_Signature().c_str(), methodName, types);
        if (methodName != name || types.size() < wanted.size())
            return false;
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            if (types[k] != wanted[k])
                return false;
        }
        return true;
    });
}

// The index counts in the same order as GetPropByIndex, and a property of this class hides an
// inherited one of the same name.
int MetaObject::GetIndexProp(const char* name) const
{
    if (!name)
        return -1;
    int index = 0;
    for (const MetaObject* meta = this; meta && meta->m_tables; meta = meta->GetSuperClass()) {
        const auto& table = meta->m_tables->m_properties;
        for (auto it = table.rbegin(); it != table.rend(); ++it, ++index) {
            if (std::strcmp(it->second.GetName(), name) == 0)
                return index;
        }
    }
    return -1;
}

int MetaObject::GetIndexEnumerator(const char* name) const
{
    if (!name)
        return -1;
    int index = 0;
    for (const MetaObject* meta = this; meta && meta->m_tables; meta = meta->GetSuperClass()) {
        const auto& table = meta->m_tables->m_enums;
        // An entry without a name cannot match, but it still advances the index.
        for (auto it = table.rbegin(); it != table.rend(); ++it, ++index) {
            if (it->second.GetName() && std::strcmp(it->second.GetName(), name) == 0)
                return index;
        }
    }
    return -1;
}

// Returns a pointer into the table, not a copy. When index is given it receives the position, or
// -1 together with a null result.
const MetaMethod* MetaObject::lyr_FindMethod(const AbsStorageFunction& storage, int* index) const
{
    const MetaMethod* found = nullptr;
    const int at = FindMethodIndex([&](const MetaMethod& m) {
        if (!m.IsCompare(storage))
            return false;
        found = &m;
        return true;
    });
    if (index)
        *index = at;
    return found;
}

// Subtracting the size of each table passed turns the index into the numbering of the next
// superclass: with three own methods, 5 becomes 2 there. A negative index enters the first branch,
// where lyr_OwnAt answers null.
const MetaMethod* MetaObject::lyr_MethodAt(int index) const
{
    for (const MetaObject* meta = this; meta && meta->m_tables; meta = meta->GetSuperClass()) {
        const auto& table = meta->m_tables->m_methods;
        if (index < static_cast<int>(table.size()))
            return lyr_OwnAt(table, index);
        index -= static_cast<int>(table.size());
    }
    return nullptr;
}

MetaMethod MetaObject::GetMethodByStorage(const AbsStorage& storage) const
{
    const MetaMethod* found = lyr_FindMethod(storage);
    return found ? *found : MetaMethod();
}

// A class counts as inheriting from itself. Identity is the address, so a copy of a meta-object is
// a different one even though it shares the tables.
bool MetaObject::IsInherits(const MetaObject* other) const
{
    if (!other)
        return false;
    for (const MetaObject* meta = this; meta; meta = meta->GetSuperClass()) {
        if (meta == other)
            return true;
    }
    return false;
}

// A result without forms is the sign of failure, since a parsed declaration has at least one;
// callers then simply register nothing.
MetaObject::Declaration MetaObject::GetSignature(const char* declaration)
{
    if (!declaration)
        return {};
    try {
        const std::vector<Token> tokens = lyr_Tokenize(declaration);
        // Passed by reference because Parse leaves by an exception in the very case the flag
        // describes, when a return value would be lost.
        bool noParenthesis = false;
        try {
            // Unparsable does not derive from std::exception, so it is handled by the inner catch,
            // while the outer one takes library failures such as a lack of memory.
            return DeclarationParser(tokens).Parse(noParenthesis);
        } catch (const Unparsable&) {
            if (noParenthesis)
                Bugcheck::debugger("MetaObject:GetSignature() Unable to parse signature: %s", __FILE__, __LINE__);
            return {};
        }
    } catch (const std::exception&) {
        const String message = String("Object::getSignature() Exception when processing ") + declaration;
        Bugcheck::debugger(message.c_str(), __FILE__, __LINE__);
        return {};
    }
}

String MetaObject::NormalizeSignature(const char* text)
{
    if (!text || !*text)
        return String();
    // The parser demands a return type, so a dummy one is put in front. "clicked( const String &
    // s, int n = 0 )" comes back as "clicked(const String&,int)": names, defaults and extra blanks
    // are gone. Text outside the grammar gives an empty String.
    const Declaration declaration = GetSignature((String("void ") + text).c_str());
    return declaration.m_forms.empty() ? String() : declaration.m_forms.back();
}

// ---------------------------------------------------------------------------------------
// MetaObjectImpl

MetaObjectImpl::MetaObjectImpl() : m_d(std::make_shared<detail::MetaTables>())
{
    m_tables = m_d.get();
}

// The copy shares the tables with the original: what is registered through one is visible through
// the other.
MetaObjectImpl::MetaObjectImpl(const MetaObjectImpl& other) : MetaObject(other), m_d(other.m_d)
{
    m_tables = m_d.get();
}

MetaObjectImpl::MetaObjectImpl(MetaObjectImpl&& other)
    : MetaObject(other), m_d(std::make_shared<detail::MetaTables>())
{
    // The source receives the new empty tables instead of a null pointer, because the other
    // methods use m_d without testing it.
    std::swap(m_d, other.m_d);
    m_tables = m_d.get();
    other.m_tables = other.m_d.get();
}

MetaObjectImpl& MetaObjectImpl::operator=(const MetaObjectImpl& other)
{
    m_d = other.m_d;
    m_tables = m_d.get();
    return *this;
}

MetaObjectImpl& MetaObjectImpl::operator=(MetaObjectImpl&& other) noexcept
{
    // Swapping leaves both objects with valid tables, and both raw pointers must follow.
    std::swap(m_d, other.m_d);
    m_tables = m_d.get();
    other.m_tables = other.m_d.get();
    return *this;
}

MetaObjectImpl::~MetaObjectImpl() = default;

// Own entries come first and the rest of the range belongs to the superclass: with two own
// entries, index 3 asks the superclass for 1. The total is compared only when a superclass exists.
MetaClassInfo MetaObjectImpl::GetMetaClassInfo(unsigned int index) const
{
    const auto& table = m_d->m_classInfos;
    if (index < table.size())
        return *lyr_OwnAt(table, static_cast<int>(index));
    const MetaObject* super = GetSuperClass();
    if (!super || index >= GetClassInfoCount())
        lyr_Assert("index < GetClassInfoCount()", __FILE__, __LINE__);
    return super->GetMetaClassInfo(index - static_cast<unsigned int>(table.size()));
}

unsigned int MetaObjectImpl::GetClassInfoCount() const
{
    const MetaObject* super = GetSuperClass();
    return static_cast<unsigned int>(m_d->m_classInfos.size()) + (super ? super->GetClassInfoCount() : 0u);
}

// Own and inherited methods together. Constructors are kept in a separate table and are neither
// counted here nor reachable by index.
int MetaObjectImpl::GetMethodCount() const
{
    const MetaObject* super = GetSuperClass();
    return static_cast<int>(m_d->m_methods.size()) + (super ? super->GetMethodCount() : 0);
}

MetaMethod MetaObjectImpl::GetMethodByIndex(int index) const
{
    if (const MetaMethod* method = lyr_OwnAt(m_d->m_methods, index))
        return *method;
    const MetaObject* super = GetSuperClass();
    // lyr_OwnAt also answers null for a negative index, so that case has to be caught here before
    // the rest is passed to the superclass.
    if (index < 0 || !super || index >= GetMethodCount())
        lyr_Assert("index >= 0 && index < GetMethodCount()", __FILE__, __LINE__);
    return super->GetMethodByIndex(index - static_cast<int>(m_d->m_methods.size()));
}

MetaEnum MetaObjectImpl::GetEnumByIndex(int index) const
{
    if (const MetaEnum* value = lyr_OwnAt(m_d->m_enums, index))
        return *value;
    const MetaObject* super = GetSuperClass();
    if (index < 0 || !super || index >= GetEnumCount())
        lyr_Assert("index >= 0 && index < GetEnumCount()", __FILE__, __LINE__);
    return super->GetEnumByIndex(index - static_cast<int>(m_d->m_enums.size()));
}

int MetaObjectImpl::GetEnumCount() const
{
    const MetaObject* super = GetSuperClass();
    return static_cast<int>(m_d->m_enums.size()) + (super ? super->GetEnumCount() : 0);
}

MetaProperty MetaObjectImpl::GetPropByIndex(int index) const
{
    if (const MetaProperty* property = lyr_OwnAt(m_d->m_properties, index))
        return *property;
    const MetaObject* super = GetSuperClass();
    if (index < 0 || !super || index >= GetPropCount())
        lyr_Assert("index >= 0 && index < GetPropCount()", __FILE__, __LINE__);
    return super->GetPropByIndex(index - static_cast<int>(m_d->m_properties.size()));
}

int MetaObjectImpl::GetPropCount() const
{
    const MetaObject* super = GetSuperClass();
    return static_cast<int>(m_d->m_properties.size()) + (super ? super->GetPropCount() : 0);
}

namespace {

// One meta-method per form of a parsed declaration, with its key.
template <class Enter>
void lyr_ForEachForm(const MetaObject::Declaration& declaration, const MetaObject* metaObject,
                     MetaMethod::AccessType access, MetaMethod::MethodType type, Enter enter)
{
    // An unparsable declaration has no forms, so the loop does not run and formCount - 1 is not
    // evaluated for zero.
    const std::size_t formCount = declaration.m_forms.size();
    const std::size_t nameCount = declaration.m_parameterNames.size();
    for (std::size_t i = 0; i < formCount; ++i) {
        const bool full = i + 1 == formCount;
        // A form keeps the parameters before its default argument.
        const std::size_t keep = nameCount - std::min(nameCount, formCount - 1 - i);
        // With three parameters and two defaults there are three forms, which keep 1, 2 and 3
        // names. This relies on defaults being trailing, as C++ requires.
        std::list<String> names(declaration.m_parameterNames.begin(),
                                std::next(declaration.m_parameterNames.begin(), static_cast<std::ptrdiff_t>(keep)));
        // The same blank-free text serves as table key and as the signature inside the method, so
        // a search by key and one by signature agree.
        const std::string key = lyr_WithoutBlanks(declaration.m_forms[i].c_str());
        enter(key, MetaMethod(declaration.m_returnType, String(key.c_str()), std::move(names), access, type,
                              full ? MetaMethod::NoAttributes : MetaMethod::Cloned, metaObject));
    }
}

} // namespace

// emplace leaves an existing entry alone, so the first registration of a signature wins here,
// whereas InstallMetaMethod replaces it.
void MetaObjectImpl::BindMethodBegin(const char* declaration, MetaMethod::AccessType access,
                                     MetaMethod::MethodType type)
{
    if (!declaration || !*declaration)
        return;
    auto& table = GetMapMethodByType(type);
    lyr_ForEachForm(GetSignature(declaration), this, access, type,
                    [&](const std::string& key, MetaMethod method) { table.emplace(key, std::move(method)); });
}

// The key is used as given, without parsing or removal of blanks, and the entry goes to the method
// table whatever the kind of the method.
void MetaObjectImpl::BindMethodBegin(const char* key, const MetaMethod& method)
{
    if (!key || !*key)
        return;
    m_d->m_methods.emplace(key, method);
}

// Returns the keys of the entered forms, the shortest first; the list is empty if the declaration
// could not be parsed.
std::vector<std::string> MetaObjectImpl::InstallMetaMethod(const char* name, MetaMethod::MethodType type,
                                                           const char* declaration, MetaMethod::AccessType access)
{
    std::vector<std::string> keys;
    if (!name || !*name || !declaration || !*declaration)
        return keys;
    lyr_ForEachForm(GetSignature(declaration), this, access, type, [&](const std::string& key, MetaMethod method) {
        InsertMetaMethodByType(type, String(key.c_str()), method);
        keys.push_back(key);
    });
    return keys;
}

// Replaces an existing entry. The result is true in either case and does not tell an insertion
// from a replacement.
bool MetaObjectImpl::InsertMetaMethodByType(MetaMethod::MethodType type, const String& key,
                                            const MetaMethod& method)
{
    GetMapMethodByType(type).insert_or_assign(std::string(key.c_str()), method);
    return true;
}

// Despite its name it adds nothing: it returns the keys of methods that are already in the table,
// so they must be registered before this call. An unknown name throws std::logic_error, while an
// empty one gives an empty list.
std::vector<std::string> MetaObjectImpl::InsertMetaMethodByName(const String& className, const char* name,
                                                                MetaMethod::MethodType type)
{
    std::vector<std::string> keys;
    if (!name || !*name)
        return keys;
    const auto& table = GetMapMethodByType(type);
    const std::string bare = lyr_WithoutBlanks(name);
    // ')' directly follows '(' in ASCII, so the range from "move(" up to but not including "move)"
    // holds exactly the keys that begin with "move(", and "moveTo(int)" lies outside it.
    if (bare.find('(') == std::string::npos) {
        // Every key that begins with name + "(": all forms and overloads of the name.
        for (auto it = table.lower_bound(bare + "("); it != table.end() && it->first < bare + ")"; ++it)
            keys.push_back(it->first);
        if (keys.empty())
            throw std::logic_error(std::string(className.c_str()) + "::" + name +
                                   " Unable to register method pointer, verify signal/slot");
        return keys;
    }
    // A text with brackets names one overload and goes through the parser, so "move(int x)" finds
    // the key "move(int)". Text the parser rejects gives an empty key and ends in the same
    // exception as an unknown overload.
    const std::string key = lyr_WithoutBlanks(NormalizeSignature(name).c_str());
    if (key.empty() || table.find(key) == table.end())
        throw std::logic_error(std::string(className.c_str()) + "::" + name +
                               " Unable to register overloaded method pointer, verify signal/slot");
    keys.push_back(key);
    return keys;
}

std::map<std::string, MetaMethod>& MetaObjectImpl::GetMapMethodByType(MetaMethod::MethodType type)
{
    // Signals, slots and ordinary methods share one table, so two of them with the same signature
    // compete for the same key.
    return type == MetaMethod::Constructor ? m_d->m_constructors : m_d->m_methods;
}

std::map<std::string, MetaProperty>& MetaObjectImpl::GetMapProperties()
{
    return m_d->m_properties;
}

// Lets the parts of a property be bound in any order, as the first call creates it and later ones
// complete it. Only this class's table is searched, so an inherited name gets a new property here.
// The MetaProperty is given the caller's name pointer, which must outlive it. The returned pointer
// stays valid while other properties are added, since map nodes do not move.
MetaProperty* MetaObjectImpl::FindOrCreateProperty(const char* name)
{
    if (!name || !*name)
        return nullptr;
    auto it = m_d->m_properties.find(name);
    if (it == m_d->m_properties.end())
        it = m_d->m_properties.emplace(name, MetaProperty(name, this)).first;
    return &it->second;
}

int MetaObjectImpl::BindPropRead(const char* name, const char* typeName, std::shared_ptr<AbsReadBase> reader)
{
    // The property is created before the reader is tested, so a null reader still leaves an entry
    // under that name. BindPropWrite and InsertUpdateProp behave in the same way.
    if (MetaProperty* property = FindOrCreateProperty(name); property && reader)
        property->lyr_SetReader(typeName, std::move(reader));
    return 0;
}

int MetaObjectImpl::BindPropWrite(const char* name, std::shared_ptr<AbsWriteBase> writer)
{
    if (MetaProperty* property = FindOrCreateProperty(name); property && writer)
        property->SetWriteMethod(std::move(writer));
    return 0;
}

void MetaObjectImpl::InsertUpdateProp(const char* name, std::shared_ptr<AbsStorage> notify)
{
    if (MetaProperty* property = FindOrCreateProperty(name); property && notify)
        property->lyr_SetNotify(std::move(notify));
}

int MetaObjectImpl::BindPropBool(const char* name, AbsReadBase* reader, MetaProperty::PropType kind)
{
    MetaProperty* property = FindOrCreateProperty(name);
    if (!property || !reader)
        return 0;
    // Only the four kinds that are answered per object by a bool reader are handled; for any other
    // kind the reader is not used.
    switch (kind) {
    case MetaProperty::Designable:
        property->SetDesignable(reader);
        break;
    case MetaProperty::Scriptable:
        property->SetScriptable(reader);
        break;
    case MetaProperty::Stored:
        property->SetStored(reader);
        break;
    case MetaProperty::User:
        property->SetUser(reader);
        break;
    default:
        break;
    }
    return 0;
}

void MetaObjectImpl::BindPropInt(const char* name, int value, MetaProperty::PropType kind)
{
    if (MetaProperty* property = FindOrCreateProperty(name))
        property->lyr_SetInt(kind, value);
}

// Stores the enumeration twice: by name in this class's table for the index and name lookups, and
// by C++ type in the process-wide registry. In both places a later registration replaces the
// earlier one.
int MetaObjectImpl::SetEnum(const char* name, std::type_index type, const char* scope)
{
    if (!name || !*name || !scope)
        return 0;
    m_d->m_enums.insert_or_assign(name, MetaEnum(name, scope, false));
    EnumRegistry& registry = lyr_EnumRegistry();
    // The lock covers only the registry, which all meta-objects share; the table of this object
    // was changed before it without a lock.
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    registry.m_entries.insert_or_assign(type, std::make_pair(static_cast<const MetaObject*>(this), String(name)));
    return 0;
}

void MetaObjectImpl::SetClassInfo(const char* name, const char* value)
{
    if (!name || !*name)
        return;
    // The first value given for a name is kept; a repeated name changes nothing.
    m_d->m_classInfos.emplace(name, MetaClassInfo(name, value));
}

// One more than the number of default values: "void f(int a, int b = 0)" gives 2. A null or
// unparsable declaration gives 0.
int MetaObjectImpl::CalcCountStorage(const char* declaration)
{
    return static_cast<int>(GetSignature(declaration).m_forms.size());
}

} // namespace LYR
