/*
 * Helpers for tests of the console tools: temporary folders, running a program with its output
 * captured, and reading or preparing the registry store. The function run starts the program in a
 * child process with the given store file in its environment and returns exit code and both
 * streams. In contrast, dumpStore and createKey make registry calls in the test's own process, so
 * they see the child's store only if the caller's environment names the same file.
 */
#include "tooltest.h"

#include <toolconsole/console.h>
#include <w32/winreg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tooltest {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // result is the final path.
    std::string pattern = (fs::temp_directory_path() / "zv-tooltest-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

namespace {

std::string readAll(const std::string& file)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Result run(const std::string& program, const std::string& storeFile, const std::string& workingFolder,
           const std::vector<std::string>& environment)
{
    // Must live until both files have been read at the end; its destructor then deletes them.
    TempFolder capture;
    const std::string outFile = capture.path() + "/out";
    const std::string errFile = capture.path() + "/err";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The inherited values are dropped so that the child gets the store passed here and a
        // library path only if the caller supplies one.
        if (entry.rfind("LD_LIBRARY_PATH=", 0) != 0 && entry.rfind("W32_REGISTRY_FILE=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("W32_REGISTRY_FILE=" + storeFile);
    env.insert(env.end(), environment.begin(), environment.end());
    // These pointers refer into the strings of env, which must not change from here until execve.
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Between fork and exec only async-signal-safe calls: everything is prepared above.
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // An empty input: a program that reads a key at its pause prompt meets end of file instead
        // of blocking the test.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 125 marks a failed set-up and 126 a failed execve. _exit avoids running the
        // parent's exit handlers and flushing its copied buffers.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(125);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
            ::_exit(125);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(126);
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR just retries.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    Result result;
    // Death by a signal is mapped as shells do it: signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readAll(outFile);
    result.err = readAll(errFile);
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    // A final newline adds no empty entry, while blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

void makeFolders(const std::string& path)
{
    fs::create_directories(path);
}

void copyFile(const std::string& from, const std::string& to, bool executable)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Replaces the whole mode: 0700 for an executable, 0600 otherwise.
    fs::permissions(to, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

namespace {

// Writes the key, then its values, then each subkey recursively. A value line holds name, type
// number and data bytes in hex: a REG_DWORD n of 1 ends in "[n] 4:01000000".
void dumpKey(HKEY key, const std::string& path, std::vector<std::string>& out)
{
    out.push_back(path);
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        BYTE data[4096];
        DWORD size = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        std::string line =
            path + " [" + toolconsole::toUtf8(std::u16string(name, nameLength)) + "] " + std::to_string(type) + ":";
        char hex[4];
        for (DWORD b = 0; b < size; ++b) {
            std::snprintf(hex, sizeof hex, "%02x", data[b]);
            line += hex;
        }
        out.push_back(line);
    }
    // The index advances here because nothing is deleted during the walk.
    for (DWORD i = 0;; ++i) {
        WCHAR name[260];
        DWORD length = 260;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, std::u16string(name, length).c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open a key the store listed");
        dumpKey(child, path + "\\" + toolconsole::toUtf8(std::u16string(name, length)), out);
        RegCloseKey(child);
    }
}

} // namespace

std::vector<std::string> dumpStore()
{
    // HKEY_CLASSES_ROOT is left out, so machine classes appear once, under HKEY_LOCAL_MACHINE.
    std::vector<std::string> out;
    dumpKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", out);
    dumpKey(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", out);
    dumpKey(HKEY_USERS, "HKEY_USERS", out);
    return out;
}

bool createKey(bool machine, const std::u16string& path)
{
    // RegCreateKeyExW also creates missing parents and opens a key that already exists, so
    // repeating a path still succeeds.
    HKEY key = nullptr;
    if (RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace tooltest
