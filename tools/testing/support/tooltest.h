// Helpers of the registration tools' tests: a folder of their own, running a tool as a child
// process, and the whole registry store as text.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct Result {
    int exitCode = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs a program without arguments, standard input from /dev/null, in `workingFolder` (the
// current one when empty), with the registry store `storeFile`, without LD_LIBRARY_PATH and with
// the "NAME=value" entries of `environment` added.
Result run(const std::string& program, const std::string& storeFile, const std::string& workingFolder = {},
           const std::vector<std::string>& environment = {});

[[nodiscard]] std::vector<std::string> lines(const std::string& text);

// Copies a file, keeping it executable when `executable`, making its folder first.
void copyFile(const std::string& from, const std::string& to, bool executable = false);
void makeFolders(const std::string& path);

// Every key and value of the current store (the one W32_REGISTRY_FILE names), one line each,
// without last-write times: two dumps are equal when the stores hold the same keys and values.
[[nodiscard]] std::vector<std::string> dumpStore();

// Creates a key below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER (`machine`); true on success.
bool createKey(bool machine, const std::u16string& path);

} // namespace tooltest
