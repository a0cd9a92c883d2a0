// The VRML97 scene as parsed: generic nodes with their field values, PROTO instances already
// expanded, DEF/USE resolved to shared nodes (private to the layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zyn::detail {

struct VrmlNode;

enum class VrmlValueKind : std::uint8_t { kNone, kNumbers, kBools, kStrings, kNodes };

// A field value. The arrays are shared and never changed after parsing, so PROTO expansion
// passes values on without copying them.
struct VrmlValue {
    VrmlValueKind m_kind = VrmlValueKind::kNone;
    std::shared_ptr<const std::vector<double>> m_numbers; // numbers, and bools as 0/1
    std::shared_ptr<const std::vector<std::string>> m_strings;
    std::shared_ptr<const std::vector<VrmlNode*>> m_nodes; // null entries stand for NULL

    [[nodiscard]] std::size_t Count() const;
};

struct VrmlField {
    std::string m_name;
    VrmlValue m_value;
    std::string m_is; // inside a PROTO body: the interface field this one takes its value from
    int m_line = 0;
};

// The file a node was written in: Inline urls are resolved against its folder.
struct VrmlFileInfo {
    std::string m_label;  // for messages
    std::string m_folder; // empty: relative urls cannot be resolved
};

struct VrmlNode {
    std::string m_type; // the node type; a PROTO instance has the type of its first body node
    std::string m_def;  // DEF name, if any
    std::vector<VrmlField> m_fields;
    const VrmlFileInfo* m_file = nullptr;
    int m_line = 0;
    bool m_hasIs = false;       // a field here or below refers to a PROTO interface field
    bool m_externProto = false; // instance of an EXTERNPROTO, which is not loaded
    bool m_unknownType = false; // neither a VRML97 node nor a PROTO

    // The field of that name (the last one when a file repeats it), or null.
    [[nodiscard]] const VrmlField* Find(std::string_view name) const;
};

// Work limits of one read, across the file and everything it inlines.
struct VrmlLimits {
    std::size_t m_maxDepth = 128; // nesting of nodes (parse, PROTO expansion, scene walk)
    std::size_t m_maxNodes = std::size_t(1) << 22;
    std::size_t m_maxFields = std::size_t(1) << 24;        // field settings of all nodes
    std::size_t m_maxFileBytes = std::size_t(1) << 30;     // one file as stored
    std::size_t m_maxInflatedBytes = std::size_t(1) << 29; // one gzip-compressed file once inflated
    std::size_t m_maxTotalBytes = std::size_t(1) << 31;    // all files together, after inflating
    std::size_t m_maxInlineDepth = 16;
    std::size_t m_maxInlineFiles = 4096;
    std::size_t m_maxShapeVisits = std::size_t(1) << 22; // node visits in the walk (USE repeats a node)
    std::size_t m_maxShapes = std::size_t(1) << 18;      // Shape occurrences, so mesh items
    std::size_t m_maxTriangles = std::size_t(1) << 24;   // triangles in all output meshes
    std::size_t m_earClipBudget = std::size_t(1) << 30;  // point tests of concave triangulation
};

// Nodes of one read; they live as long as the store.
class VrmlStore
{
public:
    explicit VrmlStore(const VrmlLimits& limits) : m_limits(limits) {}

    const VrmlLimits& Limits() const { return m_limits; }
    // A new node counted against the node limit (throws VrmlError beyond it).
    VrmlNode* NewNode(int line);
    // Counts `n` more field settings against the field limit (throws VrmlError beyond it).
    void AddFields(std::size_t n, int line);
    const VrmlFileInfo* NewFile(std::string label, std::string folder);
    std::size_t NodesCount() const { return m_nodes.size(); }

private:
    VrmlLimits m_limits;
    std::size_t m_fields = 0;
    std::deque<VrmlNode> m_nodes;
    std::deque<VrmlFileInfo> m_files;
};

// A fault that stops the read of one file: where, and what.
class VrmlError : public std::runtime_error
{
public:
    VrmlError(int line, const std::string& what) : std::runtime_error(what), m_line(line) {}
    int Line() const { return m_line; }

private:
    int m_line;
};

// Thrown when the caller asks to stop.
struct VrmlCancelled {};

// What the parser reports back besides the nodes.
struct VrmlParseHooks {
    std::function<void(int line, const std::string& text)> m_warning;
    // Called now and then with the share of the text read (0..1); true stops the read.
    std::function<bool(double done)> m_poll;
};

// Parses a whole VRML 2.0 text (header included) into root nodes. Throws VrmlError on a
// syntax error or a limit, VrmlCancelled when the poll hook asks to stop.
std::vector<VrmlNode*> ParseVrml(std::string_view text, const VrmlFileInfo& file, VrmlStore& store,
                                 const VrmlParseHooks& hooks);

// Numbers of a field as given, or null when the field is missing or holds something else.
[[nodiscard]] const std::vector<double>* VrmlNumbers(const VrmlNode& node, std::string_view field);
[[nodiscard]] bool VrmlBool(const VrmlNode& node, std::string_view field, bool fallback);
[[nodiscard]] double VrmlNumber(const VrmlNode& node, std::string_view field, double fallback);
// The single node of an SFNode field, or null.
[[nodiscard]] const VrmlNode* VrmlChild(const VrmlNode& node, std::string_view field);
// The nodes of an MFNode field (null entries kept), or empty.
[[nodiscard]] const std::vector<VrmlNode*>& VrmlChildren(const VrmlNode& node, std::string_view field);

} // namespace zyn::detail
