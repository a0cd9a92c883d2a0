// VRML97 tokenizer and parser. Node bodies are read by the grammar alone (field values say
// what they are by their form), so unknown nodes and fields are skipped without a table of
// field types. PROTO instances are expanded here; USE of a node still being defined is refused.
#include "vrml/vrml_nodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace zyn::detail {

// A value whose array pointer is null counts as empty, so callers can test Count() before they
// dereference. Null entries are counted too: a lone NULL node gives 1, not 0.
std::size_t VrmlValue::Count() const
{
    switch (m_kind) {
    case VrmlValueKind::kNumbers:
    case VrmlValueKind::kBools:
        return m_numbers ? m_numbers->size() : 0;
    case VrmlValueKind::kStrings:
        return m_strings ? m_strings->size() : 0;
    case VrmlValueKind::kNodes:
        return m_nodes ? m_nodes->size() : 0;
    case VrmlValueKind::kNone:
        break;
    }
    return 0;
}

const VrmlField* VrmlNode::Find(std::string_view name) const
{
    // Walks backwards so that the last setting of a repeated name wins: with "radius 1 radius 2"
    // the caller gets 2.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if (it->m_name == name)
            return &*it;
    return nullptr;
}

// Refuses the node before it is added, so the store never holds more than the limit. Nodes already
// handed out keep their addresses, because a deque does not move its elements when it grows at the
// end; the raw pointers in fields, DEF tables and PROTO bodies depend on that, so a vector would
// not do here.
VrmlNode* VrmlStore::NewNode(int line)
{
    if (m_nodes.size() >= m_limits.m_maxNodes)
        throw VrmlError(line, "more than " + std::to_string(m_limits.m_maxNodes) + " nodes");
    m_nodes.emplace_back();
    m_nodes.back().m_line = line;
    return &m_nodes.back();
}

void VrmlStore::AddFields(std::size_t n, int line)
{
    // Compares with the room that is left instead of adding first, so a huge `n` cannot wrap the
    // sum. With the default limit of 16777216 and 16777210 already counted, 6 more pass and 7
    // throw.
    if (n > m_limits.m_maxFields - std::min(m_fields, m_limits.m_maxFields))
        throw VrmlError(line, "more than " + std::to_string(m_limits.m_maxFields) + " field settings");
    m_fields += n;
}

// The returned pointer stays valid while the store lives, since the deque does not move earlier
// entries. Nodes keep such a pointer in m_file.
const VrmlFileInfo* VrmlStore::NewFile(std::string label, std::string folder)
{
    m_files.push_back(VrmlFileInfo{std::move(label), std::move(folder)});
    return &m_files.back();
}

// Bools pass as numbers because both kinds share m_numbers. The pointer belongs to the field's
// value and must not outlive it. An empty list "[]" has kind kNone, so it answers null like a
// missing field.
const std::vector<double>* VrmlNumbers(const VrmlNode& node, std::string_view field)
{
    const VrmlField* f = node.Find(field);
    if (!f || (f->m_value.m_kind != VrmlValueKind::kNumbers && f->m_value.m_kind != VrmlValueKind::kBools))
        return nullptr;
    return f->m_value.m_numbers.get();
}

// Stricter than VrmlNumbers: the value must have been written as TRUE or FALSE, and exactly one of
// them. A field given as the number 1 yields the fallback.
bool VrmlBool(const VrmlNode& node, std::string_view field, bool fallback)
{
    const VrmlField* f = node.Find(field);
    if (!f || f->m_value.m_kind != VrmlValueKind::kBools || f->m_value.Count() != 1)
        return fallback;
    return (*f->m_value.m_numbers)[0] != 0.0;
}

// Goes through VrmlNumbers, so TRUE reads as 1.0. Any count but one gives the fallback: "1 2 3" is
// not cut down to its first number.
double VrmlNumber(const VrmlNode& node, std::string_view field, double fallback)
{
    const std::vector<double>* v = VrmlNumbers(node, field);
    return v && v->size() == 1 ? (*v)[0] : fallback;
}

// The Count() test covers both a null array and an empty list before index 0 is read. The answer
// can still be null when the field was written as NULL, and a list of several nodes yields its
// first.
const VrmlNode* VrmlChild(const VrmlNode& node, std::string_view field)
{
    const VrmlField* f = node.Find(field);
    if (!f || f->m_value.m_kind != VrmlValueKind::kNodes || f->m_value.Count() == 0)
        return nullptr;
    return (*f->m_value.m_nodes)[0];
}

const std::vector<VrmlNode*>& VrmlChildren(const VrmlNode& node, std::string_view field)
{
    // The result is a reference, so the empty answer has to be an object that outlives the call.
    static const std::vector<VrmlNode*> kNone;
    const VrmlField* f = node.Find(field);
    if (!f || f->m_value.m_kind != VrmlValueKind::kNodes || !f->m_value.m_nodes)
        return kNone;
    return *f->m_value.m_nodes;
}

namespace {

// The node types of VRML97, sorted.
constexpr std::string_view kBuiltinTypes[] = {
    "Anchor",
    "Appearance",
    "AudioClip",
    "Background",
    "Billboard",
    "Box",
    "Collision",
    "Color",
    "ColorInterpolator",
    "Cone",
    "Coordinate",
    "CoordinateInterpolator",
    "Cylinder",
    "CylinderSensor",
    "DirectionalLight",
    "ElevationGrid",
    "Extrusion",
    "Fog",
    "FontStyle",
    "Group",
    "ImageTexture",
    "IndexedFaceSet",
    "IndexedLineSet",
    "Inline",
    "LOD",
    "Material",
    "MovieTexture",
    "NavigationInfo",
    "Normal",
    "NormalInterpolator",
    "OrientationInterpolator",
    "PixelTexture",
    "PlaneSensor",
    "PointLight",
    "PointSet",
    "PositionInterpolator",
    "ProximitySensor",
    "ScalarInterpolator",
    "Script",
    "Shape",
    "Sound",
    "Sphere",
    "SphereSensor",
    "SpotLight",
    "Switch",
    "Text",
    "TextureCoordinate",
    "TextureTransform",
    "TimeSensor",
    "TouchSensor",
    "Transform",
    "Viewpoint",
    "VisibilitySensor",
    "WorldInfo",
};

// Binary search, so a new entry in the table must go in at its byte order, where capitals sort
// before small letters. The match is case sensitive.
bool IsBuiltin(std::string_view type)
{
    return std::binary_search(std::begin(kBuiltinTypes), std::end(kBuiltinTypes), type);
}

enum class Tok : std::uint8_t { kEnd, kWord, kNumber, kString, kLBrace, kRBrace, kLBracket, kRBracket, kPeriod };

// m_text is a view into the parsed text and is valid no longer than that text. It stays empty for
// a string, whose decoded characters are in m_string, and for the end of the file.
struct Token {
    Tok m_kind = Tok::kEnd;
    std::string_view m_text;
    double m_number = 0.0;
    std::string m_string; // decoded text of a string
    int m_line = 1;
};

const std::size_t kMaxShownToken = 40;

// A token as messages show it: short, printable.
std::string Shown(const Token& t)
{
    switch (t.m_kind) {
    case Tok::kEnd:
        return "the end of the file";
    case Tok::kString:
        return "a string";
    default:
        break;
    }
    std::string s = "'";
    for (std::size_t i = 0; i < t.m_text.size() && i < kMaxShownToken; ++i) {
        const unsigned char c = static_cast<unsigned char>(t.m_text[i]);
        s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (t.m_text.size() > kMaxShownToken)
        s += "...";
    return s + "'";
}

// A comma counts as white space, as VRML has it, so "1 0 0, 0 1 0" reads as six numbers in a row.
// Every control character up to 0x20 is skipped as well.
bool IsSpace(unsigned char c)
{
    return c <= 0x20 || c == ',';
}

// Characters that end a word (besides white space).
bool IsWordStop(unsigned char c)
{
    return IsSpace(c) || c == '"' || c == '#' || c == '\'' || c == '.' || c == '[' || c == '\\' || c == ']' ||
           c == '{' || c == '}' || c == 0x7F;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Splits the text into tokens with a lookahead of one: m_next holds the token not yet taken, and
// the constructor already reads the first. Take() scans the following token before it returns, so
// a lexical error surfaces while the token in front of it is being taken. A reference from Peek()
// shows the new token after the next Take().
class Lexer
{
public:
    Lexer(std::string_view text, const VrmlParseHooks& hooks) : m_text(text), m_hooks(hooks) { Advance(); }

    const Token& Peek() const { return m_next; }

    Token Take()
    {
        Token t = std::move(m_next);
        Advance();
        return t;
    }

    int Line() const { return m_next.m_line; }

private:
    void SkipSpace()
    {
        while (m_pos < m_text.size()) {
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (IsSpace(c)) {
                ++m_pos;
            } else if (c == '#') {
                const std::size_t nl = m_text.find('\n', m_pos);
                // Stops on the line break rather than behind it, so the branch above counts the
                // line.
                m_pos = nl == std::string_view::npos ? m_text.size() : nl;
            } else {
                break;
            }
        }
    }

    void Poll()
    {
        // Asks the hook at the 4096th token, the 8192nd and so on, which keeps its cost small. The
        // counter moves even when no hook is set, since it is the first operand of the test.
        if (++m_tokens % 4096 != 0 || !m_hooks.m_poll)
            return;
        if (m_hooks.m_poll(m_text.empty() ? 1.0 : double(m_pos) / double(m_text.size())))
            throw VrmlCancelled{};
    }

    void Advance()
    {
        Poll();
        SkipSpace();
        Token t;
        // Read after the white space has been skipped and before the token is scanned, so the
        // number is that of the token's first character, even for a string that spans several
        // lines.
        t.m_line = m_line;
        if (m_pos >= m_text.size()) {
            t.m_kind = Tok::kEnd;
            m_next = std::move(t);
            return;
        }
        const std::size_t start = m_pos;
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        switch (c) {
        case '{':
            t.m_kind = Tok::kLBrace;
            ++m_pos;
            break;
        case '}':
            t.m_kind = Tok::kRBrace;
            ++m_pos;
            break;
        case '[':
            t.m_kind = Tok::kLBracket;
            ++m_pos;
            break;
        case ']':
            t.m_kind = Tok::kRBracket;
            ++m_pos;
            break;
        case '"':
            String(t);
            break;
        default:
            // A period begins a number just when a digit follows: ".5" is a number, while the "."
            // in "Timer.fraction" becomes kPeriod for ROUTE.
            if (IsDigit(c) || c == '+' || c == '-' ||
                (c == '.' && m_pos + 1 < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
                Number(t);
            } else if (c == '.') {
                t.m_kind = Tok::kPeriod;
                ++m_pos;
            } else if (IsWordStop(c)) {
                // Reached by characters that can neither start a token nor be part of a word, such
                // as a backslash or a single quote. The one-character text is set for the message
                // alone.
                t.m_kind = Tok::kWord;
                t.m_text = m_text.substr(m_pos, 1);
                throw VrmlError(m_line, "unexpected character " + Shown(t));
            } else {
                // Bytes from 0x80 up are not word stops, so names in UTF-8 come through whole.
                while (m_pos < m_text.size() && !IsWordStop(static_cast<unsigned char>(m_text[m_pos])))
                    ++m_pos;
                t.m_kind = Tok::kWord;
            }
            break;
        }
        if (t.m_kind != Tok::kString)
            t.m_text = m_text.substr(start, m_pos - start);
        m_next = std::move(t);
    }

    void String(Token& t)
    {
        // Remembers the line of the opening quote. An unclosed string runs to the end of the text,
        // and by then m_line would point far from the fault.
        const int line = m_line;
        ++m_pos;
        t.m_kind = Tok::kString;
        while (true) {
            if (m_pos >= m_text.size())
                throw VrmlError(line, "a string is not closed");
            const char c = m_text[m_pos++];
            if (c == '"')
                break;
            if (c == '\n')
                ++m_line;
            if (c == '\\' && m_pos < m_text.size()) {
                const char e = m_text[m_pos++];
                if (e == '\n')
                    ++m_line;
                t.m_string += e;
                continue;
            }
            t.m_string += c;
        }
    }

    // Deliberately wide: it covers hex digits, exponents and signs so that "0xFF" and "1e-5" are
    // each one run. Whether the run is a valid number is left to ParseNumber.
    static bool IsNumberChar(unsigned char c)
    {
        return IsDigit(c) || c == '.' || c == '+' || c == '-' || c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') ||
               (c >= 'A' && c <= 'F');
    }

    void Number(Token& t)
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsNumberChar(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        // Some exporters start names with a digit ("DEF 3D_PIN"): such a run is a word.
        std::size_t end = m_pos;
        // For "3D_PIN" the first loop stops at "_" after "3D"; this one goes on to the end of the
        // name. `end` is then beyond m_pos and the run starts with a digit, so the whole of it
        // becomes a word.
        while (end < m_text.size() && !IsWordStop(static_cast<unsigned char>(m_text[end])))
            ++end;
        if (end > m_pos && IsDigit(static_cast<unsigned char>(m_text[start]))) {
            m_pos = end;
            t.m_kind = Tok::kWord;
            return;
        }
        t.m_kind = Tok::kNumber;
        t.m_text = m_text.substr(start, m_pos - start);
        if (!ParseNumber(t.m_text, t.m_number))
            throw VrmlError(m_line, "bad number " + Shown(t));
    }

    // Answers false unless the whole of `s` is used up, so trailing characters make a bad number
    // instead of being dropped.
    static bool ParseNumber(std::string_view s, double& out)
    {
        const char* b = s.data();
        const char* e = s.data() + s.size();
        bool negative = false;
        // The sign is handled here because std::from_chars takes no leading plus, and the hex
        // branch reads an unsigned value. A sign with nothing after it is refused.
        if (b < e && (*b == '+' || *b == '-')) {
            negative = *b == '-';
            ++b;
        }
        if (b == e)
            return false;
        // Hexadecimal integers (SFImage pixels, SFInt32).
        if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
            std::uint64_t v = 0;
            auto r = std::from_chars(b + 2, e, v, 16);
            if (r.ec != std::errc() || r.ptr != e)
                return false;
            out = negative ? -double(v) : double(v);
            return true;
        }
        // Plain integers are most of a file (indices): read them without from_chars' float path.
        if (e - b <= 9) {
            std::int64_t v = 0;
            const char* p = b;
            while (p < e && IsDigit(static_cast<unsigned char>(*p)))
                v = v * 10 + (*p++ - '0');
            if (p == e) {
                out = negative ? -double(v) : double(v);
                return true;
            }
        }
        double v = 0.0;
        auto r = std::from_chars(b, e, v);
        if (r.ptr != e)
            return false;
        // from_chars reports both directions with the same code and leaves `v` unchanged, so the
        // sign of the exponent decides: "1e-400" becomes 0, "1e400" is refused.
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is refused.
            const char* x = std::find_if(b, e, [](char c) { return c == 'e' || c == 'E'; });
            if (x + 1 < e && x[1] == '-')
                v = 0.0;
            else
                return false;
        } else if (r.ec != std::errc()) {
            return false;
        }
        out = negative ? -v : v;
        return true;
    }

    std::string_view m_text;
    const VrmlParseHooks& m_hooks;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::size_t m_tokens = 0;
    Token m_next;
};

enum class Access : std::uint8_t { kField, kExposedField, kEventIn, kEventOut };

// One entry of a PROTO interface. m_default keeps the kind kNone for events and for EXTERNPROTO
// declarations, which carry no value.
struct Decl {
    Access m_access = Access::kField;
    std::string m_type;
    std::string m_name;
    VrmlValue m_default;
};

// The template from which instances are made. The body nodes may still hold IS references;
// Parser::Clone fills these in for each instance and leaves the template unchanged.
struct Proto {
    std::string m_name;
    std::vector<Decl> m_interface;
    std::vector<VrmlNode*> m_body; // the first node is the one shown
    bool m_external = false;

    const Decl* Find(std::string_view name) const
    {
        for (const Decl& d : m_interface)
            if (d.m_name == name)
                return &d;
        return nullptr;
    }
};

// Names of one file or PROTO body. PROTO names are seen from nested bodies; DEF names are not.
struct Scope {
    struct Def {
        VrmlNode* m_node = nullptr;
        // Holds an id from Parser::m_openCounter, not just a flag, so that a node can tell its own
        // entry from that of a nested node which reused its name.
        std::uint64_t m_open = 0; // nonzero while the DEF'd node is being read
    };
    // Points at a Scope on the stack of an outer parse call, so a Scope must not be kept beyond
    // the call that made it.
    Scope* m_parent = nullptr;
    const Proto* m_proto = nullptr; // the PROTO whose body this is
    std::unordered_map<std::string, Def> m_defs;
    std::unordered_map<std::string, const Proto*> m_protos;

    const Proto* FindProto(const std::string& name) const
    {
        // Goes from the innermost scope outwards, so a PROTO declared in a body hides one of the
        // same name outside it.
        for (const Scope* s = this; s; s = s->m_parent) {
            auto it = s->m_protos.find(name);
            if (it != s->m_protos.end())
                return it->second;
        }
        return nullptr;
    }
};

// The value an interface field has in one PROTO instance: a value, or (inside another PROTO
// body) a reference to that body's interface.
struct Binding {
    VrmlValue m_value;
    std::string m_is;
    bool m_isEvent = false;
};

// Recursive descent over the lexer. Statement chooses between declarations, routes and nodes; Node
// reads an ordinary node, or hands over to Instance when the type is a known PROTO; Body and Value
// read the fields and come back to NodeStatement for nested nodes. An instance is expanded as soon
// as its closing brace is read, so no PROTO remains to be resolved when Scene returns. Errors
// leave as exceptions.
class Parser
{
public:
    Parser(std::string_view text, const VrmlFileInfo& file, VrmlStore& store, const VrmlParseHooks& hooks)
        : m_lex(text, hooks), m_file(file), m_store(store), m_hooks(hooks)
    {
    }

    std::vector<VrmlNode*> Scene()
    {
        Scope top;
        std::vector<VrmlNode*> roots;
        while (m_lex.Peek().m_kind != Tok::kEnd) {
            VrmlNode* node = nullptr;
            // NULL and a refused USE also return true from Statement but leave `node` null; they
            // must not become roots.
            if (Statement(top, 0, node) && node)
                roots.push_back(node);
        }
        return roots;
    }

private:
    // Reports the line of the token not yet taken, so it should be called before the offending
    // token is consumed.
    [[noreturn]] void Fail(const std::string& what) { throw VrmlError(m_lex.Line(), what); }
    [[noreturn]] void Unexpected(const char* wanted)
    {
        Fail(std::string("expected ") + wanted + ", found " + Shown(m_lex.Peek()));
    }

    void Warn(int line, const std::string& text)
    {
        if (m_hooks.m_warning)
            m_hooks.m_warning(line, text);
    }

    bool PeekWord(std::string_view w) const
    {
        return m_lex.Peek().m_kind == Tok::kWord && m_lex.Peek().m_text == w;
    }

    std::string Word(const char* wanted)
    {
        if (m_lex.Peek().m_kind != Tok::kWord)
            Unexpected(wanted);
        return std::string(m_lex.Take().m_text);
    }

    void Expect(Tok kind, const char* wanted)
    {
        if (m_lex.Peek().m_kind != kind)
            Unexpected(wanted);
        m_lex.Take();
    }

    // Bounds the recursion, and with it the call stack. A root node has depth 0 and its child
    // depth 1; with a limit of 128, depth 128 passes and 129 throws.
    void CheckDepth(std::size_t depth)
    {
        if (depth > m_store.Limits().m_maxDepth)
            Fail("nodes nest deeper than " + std::to_string(m_store.Limits().m_maxDepth) + " levels");
    }

    // A statement at file or body level. False for PROTO and ROUTE statements; `node` may be
    // null for a refused USE.
    bool Statement(Scope& scope, std::size_t depth, VrmlNode*& node)
    {
        if (PeekWord("PROTO")) {
            ProtoStatement(scope, depth);
            return false;
        }
        if (PeekWord("EXTERNPROTO")) {
            ExternProto(scope);
            return false;
        }
        if (PeekWord("ROUTE")) {
            Route();
            return false;
        }
        if (m_lex.Peek().m_kind != Tok::kWord)
            Unexpected("a node");
        node = NodeStatement(scope, depth);
        return true;
    }

    // Checks the form "node.event TO node.event" and keeps nothing of it: the names are not looked
    // up, so a route to an undefined node raises no warning.
    void Route()
    {
        m_lex.Take();
        Word("a node name");
        Expect(Tok::kPeriod, "'.'");
        Word("an event name");
        if (!PeekWord("TO"))
            Unexpected("'TO'");
        m_lex.Take();
        Word("a node name");
        Expect(Tok::kPeriod, "'.'");
        Word("an event name");
    }

    // DEF name node | USE name | NULL | node. Null for NULL and refused USE.
    VrmlNode* NodeStatement(Scope& scope, std::size_t depth)
    {
        CheckDepth(depth);
        const int line = m_lex.Line();
        if (PeekWord("NULL")) {
            m_lex.Take();
            return nullptr;
        }
        if (PeekWord("USE")) {
            m_lex.Take();
            const std::string name = Word("a name after USE");
            auto it = scope.m_defs.find(name);
            if (it == scope.m_defs.end()) {
                Warn(line, "USE " + Quoted(name) + " names no node defined before it; ignored");
                return nullptr;
            }
            // The named node is still being read, so a reference to it would make it its own
            // descendant. The parsed graph has to stay free of cycles, because Clone recurses
            // through it.
            if (it->second.m_open) {
                Warn(line, "USE " + Quoted(name) + " inside the node it names would make a cycle; ignored");
                return nullptr;
            }
            return it->second.m_node;
        }
        if (PeekWord("DEF")) {
            m_lex.Take();
            const std::string name = Word("a name after DEF");
            // Marks the name as open before the body is read, so that a USE inside can be
            // recognised. An earlier node of the same name is replaced from here on.
            const std::uint64_t id = ++m_openCounter;
            scope.m_defs[name] = Scope::Def{nullptr, id};
            VrmlNode* node = Node(scope, depth, name);
            Scope::Def& def = scope.m_defs[name];
            // If a nested node reused the name, its entry stands. In "DEF A Group { children DEF A
            // Shape {} }" the Group opens with id 1 and the Shape with id 2; the closed Shape
            // leaves m_open at 0, which is not 1, so a later "USE A" gives the Shape.
            if (def.m_open == id)
                def = Scope::Def{node, 0};
            return node;
        }
        return Node(scope, depth, std::string());
    }

    static std::string Quoted(const std::string& name)
    {
        Token t;
        t.m_kind = Tok::kWord;
        t.m_text = name;
        return Shown(t);
    }

    VrmlNode* Node(Scope& scope, std::size_t depth, const std::string& def)
    {
        const int line = m_lex.Line();
        const std::string type = Word("a node type");
        // Looked up before the built-in types, so a file may declare a PROTO under the name of a
        // standard node and have it used.
        if (const Proto* proto = scope.FindProto(type)) {
            if (!proto->m_external)
                return Instance(scope, *proto, depth, def, line);
        }
        VrmlNode* node = m_store.NewNode(line);
        node->m_type = type;
        node->m_def = def;
        node->m_file = &m_file;
        // Ordinary PROTOs have returned above, so whatever is found here is external. Its instance
        // is read as a plain node, which consumes its braces correctly, and is flagged for later
        // stages.
        if (const Proto* proto = scope.FindProto(type))
            node->m_externProto = proto->m_external;
        else
            node->m_unknownType = !IsBuiltin(type);
        Expect(Tok::kLBrace, "'{' after the node type");
        // Body fills the node in place while nested nodes are added to the same store. This holds
        // because the store does not move existing nodes.
        Body(scope, depth, node->m_fields, node->m_hasIs);
        Expect(Tok::kRBrace, "'}'");
        return node;
    }

    // Field settings up to the closing brace (not taken).
    void Body(Scope& scope, std::size_t depth, std::vector<VrmlField>& fields, bool& hasIs)
    {
        // Stops at the first token that is not a word and leaves it for the caller, whose Expect
        // for "}" then reports anything else.
        while (m_lex.Peek().m_kind == Tok::kWord) {
            if (PeekWord("PROTO")) {
                ProtoStatement(scope, depth);
                continue;
            }
            if (PeekWord("EXTERNPROTO")) {
                ExternProto(scope);
                continue;
            }
            if (PeekWord("ROUTE")) {
                Route();
                continue;
            }
            const int line = m_lex.Line();
            std::string name = Word("a field name");
            if (name == "field" || name == "exposedField" || name == "eventIn" || name == "eventOut") {
                // Script interface: the declared field is kept like any other.
                const bool hasValue = name == "field" || name == "exposedField";
                Word("a field type");
                name = Word("a field name");
                // An event declaration has no value, so there is nothing to keep, unless an IS
                // ties it to the enclosing PROTO.
                if (!hasValue && !PeekWord("IS"))
                    continue;
            }
            VrmlField f;
            f.m_name = std::move(name);
            f.m_line = line;
            if (PeekWord("IS")) {
                m_lex.Take();
                f.m_is = Word("an interface field name after IS");
                const Proto* proto = scope.m_proto;
                if (!proto)
                    Fail("IS outside a PROTO body");
                if (!proto->Find(f.m_is))
                    Fail("IS names " + Quoted(f.m_is) + ", which PROTO " + Quoted(proto->m_name) +
                         " does not declare");
                // Raised in the enclosing node as well, level by level up to the body root. Clone
                // does not enter a node without this flag, so a missed one would leave an IS below
                // it unfilled.
                hasIs = true;
            } else {
                f.m_value = Value(scope, depth, hasIs);
            }
            m_store.AddFields(1, line);
            fields.push_back(std::move(f));
        }
    }

    VrmlValue Value(Scope& scope, std::size_t depth, bool& hasIs)
    {
        VrmlValue v;
        const Token& t = m_lex.Peek();
        if (t.m_kind == Tok::kLBracket) {
            m_lex.Take();
            ListValue(scope, depth, hasIs, v);
            Expect(Tok::kRBracket, "']'");
            return v;
        }
        if (t.m_kind == Tok::kNumber) {
            auto numbers = std::make_shared<std::vector<double>>();
            // Takes numbers until another kind of token comes, as no table says how many a field
            // needs: in "translation 1 2 3 rotation 0 0 1 0" the word "rotation" ends the first
            // value at three.
            while (m_lex.Peek().m_kind == Tok::kNumber)
                numbers->push_back(m_lex.Take().m_number);
            v.m_kind = VrmlValueKind::kNumbers;
            v.m_numbers = std::move(numbers);
            return v;
        }
        if (t.m_kind == Tok::kString) {
            v.m_kind = VrmlValueKind::kStrings;
            v.m_strings = std::make_shared<std::vector<std::string>>(1, m_lex.Take().m_string);
            return v;
        }
        if (t.m_kind == Tok::kWord && (t.m_text == "TRUE" || t.m_text == "FALSE")) {
            v.m_kind = VrmlValueKind::kBools;
            v.m_numbers = std::make_shared<std::vector<double>>(1, m_lex.Take().m_text == "TRUE" ? 1.0 : 0.0);
            return v;
        }
        if (t.m_kind == Tok::kWord) {
            VrmlNode* node = NodeStatement(scope, depth + 1);
            if (node && node->m_hasIs)
                hasIs = true;
            v.m_kind = VrmlValueKind::kNodes;
            // NULL is stored as an array with one null entry, so an explicit NULL can be told from
            // a field that is missing.
            v.m_nodes = std::make_shared<std::vector<VrmlNode*>>(1, node);
            return v;
        }
        Unexpected("a field value");
    }

    void ListValue(Scope& scope, std::size_t depth, bool& hasIs, VrmlValue& v)
    {
        std::vector<double> numbers;
        std::vector<std::string> strings;
        std::vector<VrmlNode*> nodes;
        while (true) {
            const Token& t = m_lex.Peek();
            VrmlValueKind kind;
            if (t.m_kind == Tok::kRBracket)
                break;
            if (t.m_kind == Tok::kNumber)
                kind = VrmlValueKind::kNumbers;
            else if (t.m_kind == Tok::kString)
                kind = VrmlValueKind::kStrings;
            else if (t.m_kind == Tok::kWord && (t.m_text == "TRUE" || t.m_text == "FALSE"))
                kind = VrmlValueKind::kBools;
            else if (t.m_kind == Tok::kWord)
                kind = VrmlValueKind::kNodes;
            else
                Unexpected("a value or ']'");
            // The first element sets the kind and the rest must match it. An empty list never gets
            // here and keeps kNone, as no element shows its type.
            if (v.m_kind == VrmlValueKind::kNone)
                v.m_kind = kind;
            else if (v.m_kind != kind)
                Fail("a list mixes values of different types");
            switch (kind) {
            case VrmlValueKind::kNumbers:
                numbers.push_back(m_lex.Take().m_number);
                break;
            case VrmlValueKind::kBools:
                numbers.push_back(m_lex.Take().m_text == "TRUE" ? 1.0 : 0.0);
                break;
            case VrmlValueKind::kStrings:
                strings.push_back(m_lex.Take().m_string);
                break;
            case VrmlValueKind::kNodes: {
                VrmlNode* node = NodeStatement(scope, depth + 1);
                // Unlike a single value, a list drops null nodes, whether from NULL or from a
                // refused USE.
                if (node) {
                    hasIs = hasIs || node->m_hasIs;
                    nodes.push_back(node);
                }
                break;
            }
            case VrmlValueKind::kNone:
                break;
            }
        }
        if (!numbers.empty())
            v.m_numbers = std::make_shared<std::vector<double>>(std::move(numbers));
        if (!strings.empty())
            v.m_strings = std::make_shared<std::vector<std::string>>(std::move(strings));
        // Made even when no node was kept: "[ NULL ]" gives kind kNodes with an empty array, not a
        // null pointer.
        if (v.m_kind == VrmlValueKind::kNodes)
            v.m_nodes = std::make_shared<std::vector<VrmlNode*>>(std::move(nodes));
    }

    // [ interface declarations ]
    void Interface(Scope& scope, std::size_t depth, Proto& proto, bool withValues)
    {
        Expect(Tok::kLBracket, "'[' after the PROTO name");
        while (m_lex.Peek().m_kind == Tok::kWord) {
            Decl d;
            const std::string access = Word("a declaration");
            if (access == "field")
                d.m_access = Access::kField;
            else if (access == "exposedField")
                d.m_access = Access::kExposedField;
            else if (access == "eventIn")
                d.m_access = Access::kEventIn;
            else if (access == "eventOut")
                d.m_access = Access::kEventOut;
            else
                Fail("expected field, exposedField, eventIn or eventOut, found " + Quoted(access));
            d.m_type = Word("a field type");
            d.m_name = Word("a field name");
            if (withValues && (d.m_access == Access::kField || d.m_access == Access::kExposedField)) {
                bool hasIs = false;
                // `scope` is the one around the PROTO, so USE in a default value sees the names
                // outside the body. The flag can be dropped here, as nodes in the value carry
                // their own m_hasIs and Clone looks at that.
                d.m_default = Value(scope, depth, hasIs);
            }
            proto.m_interface.push_back(std::move(d));
        }
        Expect(Tok::kRBracket, "']'");
    }

    void ProtoStatement(Scope& scope, std::size_t depth)
    {
        // Counts a PROTO as a level of its own, so declarations nested in bodies cannot recurse
        // without bound even when they contain no nodes.
        CheckDepth(depth + 1);
        m_lex.Take();
        auto proto = std::make_unique<Proto>();
        proto->m_name = Word("a PROTO name");
        Interface(scope, depth + 1, *proto, true);
        Expect(Tok::kLBrace, "'{' before the PROTO body");
        Scope body;
        body.m_parent = &scope;
        body.m_proto = proto.get();
        while (m_lex.Peek().m_kind != Tok::kRBrace) {
            if (m_lex.Peek().m_kind == Tok::kEnd)
                Unexpected("'}' at the end of the PROTO body");
            VrmlNode* node = nullptr;
            if (Statement(body, depth + 1, node) && node)
                proto->m_body.push_back(node);
        }
        m_lex.Take();
        // Entered after the body has been read, so a PROTO cannot instantiate itself: inside the
        // body its name means an outer PROTO or an ordinary node type. That keeps expansion
        // finite.
        scope.m_protos[proto->m_name] = proto.get();
        // The parser keeps ownership because scopes hold plain pointers. A replaced PROTO lives on
        // too, which matters when a body redeclares the very type whose instance is being read.
        m_protos.push_back(std::move(proto));
    }

    void ExternProto(Scope& scope)
    {
        const int line = m_lex.Line();
        m_lex.Take();
        auto proto = std::make_unique<Proto>();
        proto->m_name = Word("an EXTERNPROTO name");
        proto->m_external = true;
        // No values are read for an external interface, so the depth passed here has no effect.
        Interface(scope, 0, *proto, false);
        // The url: one string or a list.
        if (m_lex.Peek().m_kind == Tok::kString) {
            m_lex.Take();
        } else {
            Expect(Tok::kLBracket, "the EXTERNPROTO url");
            while (m_lex.Peek().m_kind == Tok::kString)
                m_lex.Take();
            Expect(Tok::kRBracket, "']'");
        }
        Warn(line, "EXTERNPROTO " + Quoted(proto->m_name) + " is not loaded; its instances are skipped");
        scope.m_protos[proto->m_name] = proto.get();
        m_protos.push_back(std::move(proto));
    }

    // NodeType { fields } of a PROTO: the first body node, with IS fields bound.
    VrmlNode* Instance(Scope& scope, const Proto& proto, std::size_t depth, const std::string& def, int line)
    {
        Expect(Tok::kLBrace, "'{' after the node type");
        std::vector<VrmlField> given;
        bool hasIs = false;
        // The fields are read in the scope of the place where the instance stands. An IS among
        // them therefore refers to the PROTO around that place, not to the one being instantiated.
        Body(scope, depth, given, hasIs);
        Expect(Tok::kRBrace, "'}'");

        std::unordered_map<std::string, Binding> env;
        for (const Decl& d : proto.m_interface) {
            Binding& b = env[d.m_name];
            b.m_value = d.m_default;
            b.m_isEvent = d.m_access == Access::kEventIn || d.m_access == Access::kEventOut;
        }
        // Overwrites value and reference together, so no part of the default survives and the last
        // of several settings wins.
        for (VrmlField& f : given) {
            auto it = env.find(f.m_name);
            if (it == env.end()) {
                Warn(f.m_line, "PROTO " + Quoted(proto.m_name) + " has no field " + Quoted(f.m_name) + "; ignored");
                continue;
            }
            it->second.m_value = std::move(f.m_value);
            it->second.m_is = std::move(f.m_is);
        }
        // Tested after the fields have been read, so that the text is consumed and unknown names
        // are still reported.
        if (proto.m_body.empty())
            return nullptr;
        std::unordered_map<const VrmlNode*, VrmlNode*> clones;
        VrmlNode* root = Clone(proto.m_body.front(), env, clones, 0, line);
        if (!root)
            return nullptr;
        if (!def.empty()) {
            // A DEF name must not land on the body node that every instance shares.
            if (root == proto.m_body.front()) {
                // Reached when the body has no IS and Clone returned the template node itself. The
                // copy duplicates its field list, so those fields are counted; the child nodes
                // stay shared.
                m_store.AddFields(root->m_fields.size(), line);
                VrmlNode* copy = m_store.NewNode(line);
                *copy = *root;
                root = copy;
            }
            root->m_def = def;
        }
        return root;
    }

    // Copies the part of a body that depends on the interface and puts the values of `env` in
    // place of IS. A node without IS below it is returned as it is and shared between instances.
    // `line` is the place of the instance, for limit errors, while the copies keep their line in
    // the body.
    VrmlNode* Clone(VrmlNode* node, const std::unordered_map<std::string, Binding>& env,
                    std::unordered_map<const VrmlNode*, VrmlNode*>& clones, std::size_t depth, int line)
    {
        if (!node || !node->m_hasIs)
            return node;
        if (depth > m_store.Limits().m_maxDepth)
            throw VrmlError(line, "PROTO expansion nests deeper than " +
                                      std::to_string(m_store.Limits().m_maxDepth) + " levels");
        // A body node reached twice through DEF and USE is copied once, so the instance shares its
        // copy just as the body shares the original.
        auto known = clones.find(node);
        if (known != clones.end())
            return known->second;
        m_store.AddFields(node->m_fields.size(), line);
        VrmlNode* copy = m_store.NewNode(node->m_line);
        clones[node] = copy;
        copy->m_type = node->m_type;
        copy->m_def = node->m_def;
        copy->m_file = node->m_file;
        copy->m_externProto = node->m_externProto;
        copy->m_unknownType = node->m_unknownType;
        // Starts clear and is raised again below if a reference to an outer PROTO remains, so that
        // the outer expansion copies this node once more.
        copy->m_hasIs = false;
        copy->m_fields.reserve(node->m_fields.size());
        for (const VrmlField& f : node->m_fields) {
            VrmlField out;
            out.m_name = f.m_name;
            out.m_line = f.m_line;
            if (!f.m_is.empty()) {
                auto it = env.find(f.m_is);
                if (it == env.end() || (it->second.m_isEvent && it->second.m_is.empty()))
                    continue; // bound to an event only: no value here
                // Take Inner with the body "Material { diffuseColor IS c }", used in the body of
                // Outer as "Inner { c IS d }". The copy made here says "diffuseColor IS d" and
                // stays marked; when Outer is instantiated, a second pass replaces d by its value.
                out.m_value = it->second.m_value;
                out.m_is = it->second.m_is;
                if (!out.m_is.empty())
                    copy->m_hasIs = true;
                else if (out.m_value.m_kind == VrmlValueKind::kNodes && out.m_value.m_nodes)
                    for (const VrmlNode* n : *out.m_value.m_nodes)
                        copy->m_hasIs = copy->m_hasIs || (n && n->m_hasIs);
            } else if (f.m_value.m_kind == VrmlValueKind::kNodes && f.m_value.m_nodes) {
                // A new array is needed because the one in the template is shared and must not
                // change.
                auto nodes = std::make_shared<std::vector<VrmlNode*>>();
                nodes->reserve(f.m_value.m_nodes->size());
                for (VrmlNode* n : *f.m_value.m_nodes) {
                    VrmlNode* c = Clone(n, env, clones, depth + 1, line);
                    copy->m_hasIs = copy->m_hasIs || (c && c->m_hasIs);
                    nodes->push_back(c);
                }
                out.m_value.m_kind = VrmlValueKind::kNodes;
                out.m_value.m_nodes = std::move(nodes);
            } else {
                out.m_value = f.m_value;
            }
            copy->m_fields.push_back(std::move(out));
        }
        return copy;
    }

    Lexer m_lex;
    // Nodes store the address of this object, so it must live as long as they do, well beyond the
    // parser.
    const VrmlFileInfo& m_file;
    VrmlStore& m_store;
    const VrmlParseHooks& m_hooks;
    // Owns the PROTOs of the whole text until parsing ends; Scope holds plain pointers to them.
    std::vector<std::unique_ptr<Proto>> m_protos;
    std::uint64_t m_openCounter = 0;
};

// Checks the header line and answers where the body starts.
std::size_t Header(std::string_view text)
{
    std::size_t pos = 0;
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
        pos = 3; // a byte-order mark some editors write
    const std::string_view rest = text.substr(pos);
    auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
    // Answers the start of the header line, not its end. The lexer skips that line as a comment
    // because it begins with "#", and so the line after it is correctly counted as 2.
    if (starts("#VRML V2.0"))
        return pos;
    if (starts("#VRML V1.0"))
        throw VrmlError(1, "VRML 1.0 is not supported, only VRML 2.0 (VRML97)");
    if (starts("#X3D"))
        throw VrmlError(1, "X3D is not supported, only VRML 2.0 (VRML97)");
    throw VrmlError(1, "not a VRML 2.0 file: the first line must start with \"#VRML V2.0\"");
}

} // namespace

// The result points into `store`, and names and strings are copied out of `text`, so the text may
// go once this returns. After an exception the nodes made so far stay in the store and still count
// against its limits.
std::vector<VrmlNode*> ParseVrml(std::string_view text, const VrmlFileInfo& file, VrmlStore& store,
                                 const VrmlParseHooks& hooks)
{
    const std::size_t start = Header(text);
    Parser parser(text.substr(start), file, store, hooks);
    return parser.Scene();
}

} // namespace zyn::detail
