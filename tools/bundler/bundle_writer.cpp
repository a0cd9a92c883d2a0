#include "bundle_writer.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace bundler {

namespace {

constexpr std::uint16_t kFlagCompressed = 1;
constexpr std::uint16_t kFlagDirectory = 2;

struct Node
{
    std::u16string m_name;
    std::uint32_t m_hash = 0;
    bool m_directory = false;
    const Entry* m_entry = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    std::uint32_t m_firstChild = 0;
};

void PutBE16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void PutBE32(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

std::uint32_t Offset(const std::vector<unsigned char>& array, const char* what)
{
    if (array.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error(std::string("the ") + what + " array outgrows 32-bit offsets");
    return static_cast<std::uint32_t>(array.size());
}

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = path.find_first_not_of('/');
    if (start == std::string::npos)
        throw std::runtime_error("empty resource path \"" + path + "\"");
    while (true) {
        const std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            throw std::runtime_error("resource path \"" + path + "\" has an empty, \".\" or \"..\" segment");
        segments.push_back(std::move(segment));
        if (slash == std::string::npos || slash + 1 == path.size())
            break;
        start = slash + 1;
    }
    return segments;
}

Node* FindChild(Node& folder, const std::u16string& name)
{
    for (auto& child : folder.m_children) {
        if (child->m_name == name)
            return child.get();
    }
    return nullptr;
}

void Insert(Node& root, const Entry& entry)
{
    const std::vector<std::string> segments = SplitPath(entry.m_path);
    Node* folder = &root;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        std::u16string name;
        try {
            name = Utf8ToUtf16(segments[i]);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("resource path \"" + entry.m_path + "\": " + e.what());
        }
        if (name.size() > 0xFFFF)
            throw std::runtime_error("resource path \"" + entry.m_path + "\": a name is longer than 65535 units");
        const bool last = i + 1 == segments.size();
        Node* existing = FindChild(*folder, name);
        if (!last) {
            if (existing && !existing->m_directory)
                throw std::runtime_error("\"" + entry.m_path + "\" runs through a file");
            if (!existing) {
                auto node = std::make_unique<Node>();
                node->m_name = name;
                node->m_hash = NameHash(name);
                node->m_directory = true;
                existing = node.get();
                folder->m_children.push_back(std::move(node));
            }
            folder = existing;
            continue;
        }
        // The same name may appear once per locale.
        for (auto& child : folder->m_children) {
            if (child->m_name != name)
                continue;
            if (child->m_directory)
                throw std::runtime_error("\"" + entry.m_path + "\" is both a file and a folder");
            if (child->m_entry->m_country == entry.m_country && child->m_entry->m_language == entry.m_language)
                throw std::runtime_error("\"" + entry.m_path + "\" is given twice");
        }
        auto node = std::make_unique<Node>();
        node->m_name = name;
        node->m_hash = NameHash(name);
        node->m_entry = &entry;
        folder->m_children.push_back(std::move(node));
    }
}

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

void WriteArray(std::ostringstream& out, const char* name, const std::vector<unsigned char>& bytes)
{
    out << "alignas(4) const unsigned char " << name << "[] = {";
    // A zero-length array is not C++; the readers never look past what the tree names.
    if (bytes.empty()) {
        out << "\n0\n};\n\n";
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0)
            out << '\n';
        out << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n\n";
}

} // namespace

std::uint32_t NameHash(const std::u16string& name)
{
    std::uint32_t h = 0;
    for (char16_t c : name) {
        h = (h << 4) + c;
        h ^= (h & 0xF0000000u) >> 23;
        h &= 0x0FFFFFFFu;
    }
    return h;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const unsigned lead = *p++;
        unsigned cp;
        int extra;
        if (lead < 0x80) {
            cp = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            throw std::runtime_error("malformed UTF-8");
        }
        if (end - p < extra)
            throw std::runtime_error("malformed UTF-8");
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                throw std::runtime_error("malformed UTF-8");
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::runtime_error("malformed UTF-8");
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

Bundle BuildBundle(const std::vector<Entry>& entries)
{
    Node root;
    root.m_directory = true;
    for (const Entry& entry : entries)
        Insert(root, entry);

    // Breadth first: the root is node 0 and every folder's children are consecutive.
    std::vector<Node*> order{&root};
    for (std::size_t i = 0; i < order.size(); ++i) {
        Node* node = order[i];
        if (!node->m_directory)
            continue;
        // Ties in hash keep a fixed order, so the output does not depend on the input order.
        std::sort(node->m_children.begin(), node->m_children.end(), [](const auto& a, const auto& b) {
            const auto key = [](const Node& n) {
                return std::make_tuple(n.m_hash, n.m_name, n.m_entry ? n.m_entry->m_country : 0,
                                       n.m_entry ? n.m_entry->m_language : 0);
            };
            return key(*a) < key(*b);
        });
        if (order.size() + node->m_children.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::runtime_error("too many resources");
        node->m_firstChild = static_cast<std::uint32_t>(order.size());
        for (auto& child : node->m_children)
            order.push_back(child.get());
    }

    Bundle bundle;
    std::map<std::u16string, std::uint32_t> nameOffsets;
    for (Node* node : order) {
        std::uint32_t nameOffset = 0;
        if (node != &root) {
            auto it = nameOffsets.find(node->m_name);
            if (it == nameOffsets.end()) {
                nameOffset = Offset(bundle.m_names, "names");
                PutBE16(bundle.m_names, static_cast<std::uint16_t>(node->m_name.size()));
                PutBE32(bundle.m_names, node->m_hash);
                for (char16_t c : node->m_name)
                    PutBE16(bundle.m_names, c);
                nameOffsets.emplace(node->m_name, nameOffset);
            } else {
                nameOffset = it->second;
            }
        }
        PutBE32(bundle.m_tree, nameOffset);
        if (node->m_directory) {
            PutBE16(bundle.m_tree, kFlagDirectory);
            PutBE32(bundle.m_tree, static_cast<std::uint32_t>(node->m_children.size()));
            PutBE32(bundle.m_tree, node->m_firstChild);
        } else {
            const Entry& entry = *node->m_entry;
            if (entry.m_data.size() > std::numeric_limits<std::uint32_t>::max())
                throw std::runtime_error("\"" + entry.m_path + "\" is larger than 4 GiB");
            const std::uint32_t payloadOffset = Offset(bundle.m_payload, "payload");
            PutBE16(bundle.m_tree, entry.m_compressed ? kFlagCompressed : 0);
            PutBE16(bundle.m_tree, entry.m_country);
            PutBE16(bundle.m_tree, entry.m_language);
            PutBE32(bundle.m_tree, payloadOffset);
            PutBE32(bundle.m_payload, static_cast<std::uint32_t>(entry.m_data.size()));
            bundle.m_payload.insert(bundle.m_payload.end(), entry.m_data.begin(), entry.m_data.end());
            Offset(bundle.m_payload, "payload");
        }
    }
    return bundle;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open \"" + file.string() + "\"");
    std::string data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad())
        throw std::runtime_error("cannot read \"" + file.string() + "\"");
    return data;
}

std::vector<Entry> ScanFolder(const std::filesystem::path& folder, const std::string& prefix)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(folder))
        throw std::runtime_error("\"" + folder.string() + "\" is not a folder");
    std::vector<Entry> entries;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        Entry entry;
        entry.m_data = ReadFile(item.path());
        const std::string relative = item.path().lexically_relative(folder).generic_string();
        entry.m_path = prefix.empty() ? relative : prefix + "/" + relative;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.m_path < b.m_path; });
    return entries;
}

std::string WriteCppSource(const Bundle& bundle, const std::string& name, std::size_t fileCount)
{
    if (!IsIdentifier(name))
        throw std::runtime_error("bundle name \"" + name + "\" is not an identifier");
    std::ostringstream out;
    out << "// Generated by lyr_bundler: resource bundle " << name << ", " << fileCount
        << " file(s). Do not edit.\n\n"
        << "#include \"corelib/io/lyr_resource.h\"\n\n"
        << "namespace {\n\n";
    WriteArray(out, "kTree", bundle.m_tree);
    WriteArray(out, "kNames", bundle.m_names);
    WriteArray(out, "kPayload", bundle.m_payload);
    out << "} // namespace\n\n"
        << "namespace LYR {\nnamespace detail {\n\n"
        << "bool lyr_RegisterResources" << name << "();\n"
        << "bool lyr_UnregisterResources" << name << "();\n\n"
        << "bool lyr_RegisterResources" << name << "()\n{\n"
        << "    return lyr_RegisterResourceData(1, kTree, kNames, kPayload);\n}\n\n"
        << "bool lyr_UnregisterResources" << name << "()\n{\n"
        << "    return lyr_UnregisterResourceData(1, kTree, kNames, kPayload);\n}\n\n"
        << "} // namespace detail\n} // namespace LYR\n";
    return out.str();
}

} // namespace bundler
