/*
 * Builds the fixed list of registry paths and deletes each one with its subkeys, writing a line
 * for what was missing or would not go. Run takes the paths from KeyList in order and hands each
 * to DeleteKeyPath, which turns the leading root name into a handle for the recursive
 * DeleteKeyTree. A false result travels back up the same way and becomes exit code 1, but does not
 * stop the remaining paths. Nothing is kept between calls apart from the two constant root tables.
 */
#include "regsweep.h"

#include <hostlink/comids.h>
#include <toolconsole/console.h>

#include <algorithm>
#include <map>

namespace regsweep {

namespace {

// The registry form of an identifier: braced upper-case hexadecimal.
std::u16string registryText(const char* id)
{
    std::u16string text;
    // Only a to z change; digits, braces and hyphens pass through. 'a' is 97, so 97 - 97 + 65
    // gives 65, 'A'.
    for (const char* p = id; *p; ++p)
        text += static_cast<char16_t>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    return text;
}

// An empty subkey still gets the backslash, as in "HKEY_CURRENT_USER\".
std::string fullPath(HKEY root, const std::u16string& subkey)
{
    return toolconsole::toUtf8(RootNameByKey(root) + u"\\" + subkey);
}

} // namespace

HKEY RootKeyByName(const std::u16string& name)
{
    // The lookup is exact and case-sensitive: "hkey_local_machine" yields null.
    static const std::map<std::u16string, HKEY> roots = {
        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    };
    const auto found = roots.find(name);
    return found == roots.end() ? nullptr : found->second;
}

std::u16string RootNameByKey(HKEY root)
{
    // Keep in step with the table in RootKeyByName: a root accepted there but absent here would be
    // reported without its name.
    static const std::map<HKEY, std::u16string> names = {
        {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
        {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
        {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    };
    const auto found = names.find(root);
    return found == names.end() ? std::u16string() : found->second;
}

bool DeleteKeyTree(HKEY root, const std::u16string& subkey, std::ostream& out)
{
    // An empty subkey means the root itself, so it is refused before any registry call; the loop
    // below would otherwise start deleting the root's children.
    if (subkey.empty()) {
        out << fullPath(root, subkey) << " - Error opening key.\n";
        return false;
    }
    // A key without subkeys goes at once.
    if (RegDeleteKeyW(root, subkey.c_str()) == ERROR_SUCCESS)
        return true;
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        out << fullPath(root, subkey);
        // An absent key counts as success because the goal is its absence, yet it still gets a
        // line.
        if (opened == ERROR_FILE_NOT_FOUND) {
            out << " - Key not found.\n";
            return true;
        }
        out << " - Error opening key.\n";
        return false;
    }
    // Index 0 every time: each deleted child moves the next one to the front.
    std::u16string previous;
    for (;;) {
        WCHAR name[260];
        // The call overwrites length with the length of the name it found, so it must be set to
        // the buffer size again on each pass.
        DWORD length = 260;
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::u16string child(name, length);
        // A child that comes back after it was swept cannot be removed: stop instead of looping.
        if (child == previous)
            break;
        previous = child;
        std::u16string childPath = subkey;
        // The caller may pass a path with a trailing backslash; back() is valid because an empty
        // subkey was refused above.
        if (childPath.back() != u'\\')
            childPath += u'\\';
        childPath += child;
        // A child that stays would be listed at index 0 again, so the first failure ends the loop.
        // The delete below then fails on the remaining child and adds this key's own line after
        // the child's.
        if (!DeleteKeyTree(root, childPath, out))
            break;
    }
    RegCloseKey(key);
    if (RegDeleteKeyW(root, subkey.c_str()) == ERROR_SUCCESS)
        return true;
    out << fullPath(root, subkey) << " - Error deleting key.\n";
    return false;
}

bool DeleteKeyPath(const std::u16string& path, std::ostream& out)
{
    const std::size_t slash = path.find(u'\\');
    const HKEY root = slash == std::u16string::npos ? nullptr : RootKeyByName(path.substr(0, slash));
    // The order of the tests matters: without a backslash root is null, so slash + 1 is not
    // evaluated on npos. For "HKEY_CURRENT_USER\" slash is 17 and the size 18, so the empty subkey
    // is refused.
    if (!root || slash + 1 == path.size()) {
        out << toolconsole::toUtf8(path) << " - Error opening key.\n";
        return false;
    }
    return DeleteKeyTree(root, path.substr(slash + 1), out);
}

std::vector<std::u16string> KeyList()
{
    namespace ids = hostlink::comids;
    // Where a row holds several identifiers they come in ascending order of their registry text.
    std::vector<std::u16string> classes;
    for (const ids::ComClass& c : ids::kClasses)
        if (c.creatable)
            classes.push_back(registryText(c.clsid));
    // Sorted after the upper-casing, since lower-case letters would compare differently.
    std::sort(classes.begin(), classes.end());
    std::vector<std::u16string> interfaces;
    for (const ids::ComInterface& i : ids::kInterfaces)
        interfaces.push_back(registryText(i.iid));
    std::sort(interfaces.begin(), interfaces.end());
    const std::u16string typeLib = registryText(HOSTLINK_TYPELIB_ID);

    const std::u16string machine = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    const std::u16string classesRoot = u"HKEY_CLASSES_ROOT\\";
    std::vector<std::u16string> keys;
    const auto each = [&keys](const std::u16string& prefix, const std::vector<std::u16string>& list) {
        for (const std::u16string& id : list)
            keys.push_back(prefix + id);
    };
    keys.push_back(machine + u"Classes\\hostlink.AxZynViewActiveX");
    keys.push_back(machine + u"Classes\\hostlink.AxZynViewActiveX.1");
    keys.push_back(machine + u"Classes\\hostlink.AxCameraData");
    keys.push_back(machine + u"Classes\\hostlink.AxCameraData.1");
    keys.push_back(machine + u"Classes\\TypeLib\\" + typeLib);
    each(machine + u"Classes\\WOW6432Node\\CLSID\\", classes);
    keys.push_back(machine + u"Classes\\WOW6432Node\\TypeLib\\" + typeLib);
    each(machine + u"WOW6432Node\\Classes\\CLSID\\", classes);
    keys.push_back(machine + u"WOW6432Node\\Classes\\TypeLib\\" + typeLib);
    each(machine + u"Classes\\Interface\\", interfaces);
    each(machine + u"Classes\\WOW6432Node\\Interface\\", interfaces);
    each(machine + u"WOW6432Node\\Classes\\Interface\\", interfaces);
    each(machine + u"Classes\\CLSID\\", classes);
    each(classesRoot + u"CLSID\\", classes);
    each(classesRoot + u"Interface\\", interfaces);
    return keys;
}

int Run(std::ostream& out)
{
    out << "*********************************\n"
           "** HostLink Registry Cleaner *\n"
           "*********************************\n"
           "\n";
    // The delete call stands left of && so that it runs even after an earlier path has failed.
    bool swept = true;
    for (const std::u16string& path : KeyList())
        swept = DeleteKeyPath(path, out) && swept;
    toolconsole::pause(out);
    return swept ? 0 : 1;
}

} // namespace regsweep
