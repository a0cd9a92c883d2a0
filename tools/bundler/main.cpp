// lyr_bundler: packs files into a resource bundle of lyrix.
//
//   lyr_bundler --name <Identifier> --output <file.cpp> <resource path>=<file or folder>...
//   lyr_bundler --raw --output <folder> <resource path>=<file or folder>...
//
// A file is stored under its resource path; a folder contributes every regular file below it,
// under the resource path followed by the file's path inside the folder. The C++ form defines
// LYR::detail::lyr_RegisterResources<Identifier>() and lyr_UnregisterResources<Identifier>();
// the raw form writes the three arrays as the files "tree", "names" and "payload".

#include "bundle_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: lyr_bundler --name <Identifier> --output <file.cpp> <resource path>=<file or folder>...\n"
    "       lyr_bundler --raw --output <folder> <resource path>=<file or folder>...\n";

// Written beside the target and renamed over it, so a failed run leaves no half file behind.
void WriteFileAtomically(const fs::path& target, const void* data, std::size_t size)
{
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write \"" + temporary.string() + "\"");
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write \"" + temporary.string() + "\"");
    }
    fs::rename(temporary, target);
}

int Run(int argc, char** argv)
{
    std::string name;
    std::string output;
    bool raw = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--name" || arg == "--output") && i + 1 < argc) {
            (arg == "--name" ? name : output) = argv[++i];
        } else if (arg == "--raw") {
            raw = true;
        } else if (arg.rfind("--", 0) == 0) {
            throw std::runtime_error("unknown option \"" + arg + "\"\n" + kUsage);
        } else {
            inputs.push_back(arg);
        }
    }
    if (output.empty() || (!raw && name.empty()) || inputs.empty())
        throw std::runtime_error(kUsage);

    std::vector<bundler::Entry> entries;
    for (const std::string& input : inputs) {
        const std::size_t eq = input.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == input.size())
            throw std::runtime_error("\"" + input + "\" is not <resource path>=<file or folder>");
        const std::string resourcePath = input.substr(0, eq);
        const fs::path source = input.substr(eq + 1);
        if (fs::is_directory(source)) {
            for (bundler::Entry& entry : bundler::ScanFolder(source, resourcePath))
                entries.push_back(std::move(entry));
        } else {
            bundler::Entry entry;
            entry.m_path = resourcePath;
            entry.m_data = bundler::ReadFile(source);
            entries.push_back(std::move(entry));
        }
    }

    const bundler::Bundle bundle = bundler::BuildBundle(entries);
    if (raw) {
        const fs::path folder = output;
        fs::create_directories(folder);
        WriteFileAtomically(folder / "tree", bundle.m_tree.data(), bundle.m_tree.size());
        WriteFileAtomically(folder / "names", bundle.m_names.data(), bundle.m_names.size());
        WriteFileAtomically(folder / "payload", bundle.m_payload.data(), bundle.m_payload.size());
    } else {
        const std::string source = bundler::WriteCppSource(bundle, name, entries.size());
        const fs::path target = output;
        if (target.has_parent_path())
            fs::create_directories(target.parent_path());
        WriteFileAtomically(target, source.data(), source.size());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lyr_bundler: %s\n", e.what());
        return 1;
    }
}
