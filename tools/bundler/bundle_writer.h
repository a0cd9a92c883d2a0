#pragma once

// Packs files into lyrix's compiled-in resource bundle: three big-endian byte arrays (tree,
// names, payload). Names are hashed over their UTF-16 code units; the children of a folder
// are stored consecutively in ascending hash order; nothing is compressed unless an entry
// brings its own compressed form.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bundler {

struct Entry
{
    // Path below the bundle's root, "/"-separated UTF-8, e.g. "orvane/shaders/toon.vert".
    std::string m_path;
    std::string m_data;
    // Locale of the entry; lyrix finds only country 0, language 1.
    std::uint16_t m_country = 0;
    std::uint16_t m_language = 1;
    // m_data is already in the compressed form (32-bit big-endian length, then a zlib stream).
    bool m_compressed = false;
};

struct Bundle
{
    std::vector<unsigned char> m_tree;
    std::vector<unsigned char> m_names;
    std::vector<unsigned char> m_payload;
};

// Hash of the bundle format over a name's UTF-16 code units (28 bits).
[[nodiscard]] std::uint32_t NameHash(const std::u16string& name);

// Strict UTF-8 to UTF-16; throws std::runtime_error on malformed text.
[[nodiscard]] std::u16string Utf8ToUtf16(const std::string& text);

// Throws std::runtime_error for an empty, "." or ".." path segment, a name longer than 65535
// code units, the same path twice with the same locale, a path that is both a file and a
// folder, or arrays that outgrow 32-bit offsets.
[[nodiscard]] Bundle BuildBundle(const std::vector<Entry>& entries);

// The bytes of a file; throws std::runtime_error when it cannot be read.
[[nodiscard]] std::string ReadFile(const std::filesystem::path& file);

// Every regular file below folder, its path prefixed with prefix (which may be empty), in
// path order. Throws std::runtime_error when a file cannot be read.
[[nodiscard]] std::vector<Entry> ScanFolder(const std::filesystem::path& folder, const std::string& prefix);

// A C++ source holding the bundle and, in namespace LYR::detail, the functions
// lyr_RegisterResources<name>() and lyr_UnregisterResources<name>(). name must be a C++
// identifier (throws std::runtime_error otherwise).
[[nodiscard]] std::string WriteCppSource(const Bundle& bundle, const std::string& name, std::size_t fileCount);

} // namespace bundler
