// Self-registration into HKEY_LOCAL_MACHINE\SOFTWARE\Classes, and the IDL file.
#include "server/comobject_p.h"

#include <w32/winreg.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <vector>

namespace axserver {

namespace {

// Writes the server's classes, type library and interfaces to the registry, removes them again,
// and saves the IDL text to a file. Each of the three entry points takes an address inside the
// library, from which come the library's path and the module name that starts every ProgID.
// Registration goes through a Transaction, which is rolled back when a write reports failure.
// Removal has no record of what was written: it works the keys out again from the class list, so
// topKeys must stay in step with writeRegistration. Exceptions end as error codes at the entry
// points.
const QString kClasses = QStringLiteral("SOFTWARE\\Classes\\");

// Both sides hold UTF-16 units, so they are copied without conversion.
std::u16string wide(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// Registration and removal both form their key names here, so the two agree on braces and upper
// case.
QString braced(const QUuid& id) { return id.toString(QUuid::WithBraces).toUpper(); }

// The server library's absolute path, from an address inside it.
QString modulePath(const void* anchor)
{
    // dladdr finds the loaded library that contains the address. A null or unknown address gives
    // an empty path, which the entry points report as a failure.
    Dl_info info{};
    if (!anchor || !dladdr(anchor, &info) || !info.dli_fname)
        return QString();
    char resolved[PATH_MAX];
    // The loader may know the library by a relative path or a symbolic link. The registered path
    // is read by other processes with other working directories, so it has to be absolute.
    if (!realpath(info.dli_fname, resolved))
        return QString();
    return QString::fromLocal8Bit(resolved);
}

// "libhostlink.so" gives "hostlink".
QString moduleName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("lib")))
        name = name.mid(3);
    // The cut is at the first ".so", which drops a version suffix too: "libhostlink.so.1.2" also
    // gives "hostlink".
    const int dot = name.indexOf(QLatin1String(".so"));
    if (dot >= 0)
        name = name.left(dot);
    return name;
}

// Registry changes that can be taken back: keys this run created and values it replaced.
class Transaction
{
public:
    // Only closes the handles. The changes stay unless rollback() was called, so a successful run
    // needs no commit step.
    ~Transaction()
    {
        for (auto& k : m_open)
            RegCloseKey(k.second);
    }
    // Creates the key if needed, records what the value held before, then writes the text. An
    // empty name means the key's default value.
    bool setValue(const QString& path, const QString& name, const QString& value)
    {
        HKEY key = createPath(path);
        if (!key)
            return false;
        const std::u16string valueName = wide(name);
        // A key made by this run needs no such record, since rollback deletes it whole.
        if (!m_created.contains(path)) {
            // Remember what a key that was already there held, to put it back.
            Previous previous{path, name, false, 0, {}};
            DWORD type = 0;
            DWORD size = 0;
            // With no buffer the call reports just the type and the size. If the value is not
            // there, existed stays false and rollback will delete what is written now.
            if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
                previous.existed = true;
                previous.type = type;
                previous.data.resize(size);
                // Stops before the value is overwritten, because an old value that could not be
                // read could not be put back.
                if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(previous.data.data()), &size) != ERROR_SUCCESS)
                    return false;
            }
            m_previous.push_back(previous);
        }
        const std::u16string text = wide(value);
        // The size is in bytes and counts the terminating null: "1.0" takes (3 + 1) * 2 = 8 bytes.
        return RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    }
    // For keys that count by being there, with no value to set. The handle stays with m_open.
    bool createKey(const QString& path) { return createPath(path) != nullptr; }

    void rollback()
    {
        for (auto& k : m_open)
            RegCloseKey(k.second);
        // Emptied so that the destructor does not close the same handles again.
        m_open.clear();
        // Newest first: if one value was set twice, the later record holds the first new text and
        // the earlier one the original, so the original has to be written last.
        for (auto it = m_previous.rbegin(); it != m_previous.rend(); ++it) {
            HKEY key = nullptr;
            // A key that cannot be opened is passed over, and the remaining values are still
            // restored.
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(it->path).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
                continue;
            const std::u16string name = wide(it->name);
            if (it->existed)
                RegSetValueExW(key, name.c_str(), 0, it->type, reinterpret_cast<const BYTE*>(it->data.constData()),
                               static_cast<DWORD>(it->data.size()));
            else
                RegDeleteValueW(key, name.c_str());
            RegCloseKey(key);
        }
        // Deepest first: a key with subkeys cannot be deleted.
        for (auto it = m_createdOrder.rbegin(); it != m_createdOrder.rend(); ++it)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, wide(*it).c_str());
    }

private:
    struct Previous {
        QString path, name;
        // False when the value was not there before; rollback then deletes it instead of writing
        // it back.
        bool existed;
        // Kept with the raw bytes because the old value need not have been a REG_SZ string.
        DWORD type;
        QByteArray data;
    };

    // Returns a handle that m_open owns, so callers must not close it, or null on failure. Keys
    // made before the failing component are already recorded for rollback.
    HKEY createPath(const QString& path)
    {
        auto found = m_open.find(path);
        if (found != m_open.end())
            return found->second;
        // Component by component, so the keys this run made are known.
        const QStringList parts = path.split(QLatin1Char('\\'));
        // Grows by one component per turn: for "SOFTWARE\Classes\X" it is "SOFTWARE", then
        // "SOFTWARE\Classes", then the full path.
        QString sofar;
        HKEY key = nullptr;
        for (const QString& part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
            auto open = m_open.find(sofar);
            if (open != m_open.end()) {
                key = open->second;
                continue;
            }
            HKEY next = nullptr;
            DWORD disposition = 0;
            // Opens the key if it exists and creates it otherwise; only the disposition tells
            // which of the two happened.
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(sofar).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &next, &disposition) != ERROR_SUCCESS)
                return nullptr;
            if (disposition == REG_CREATED_NEW_KEY) {
                m_created.insert(sofar);
                // A parent is reached before its children, so walking this list backwards deletes
                // children first.
                m_createdOrder.push_back(sofar);
            }
            m_open.emplace(sofar, next);
            key = next;
        }
        return key;
    }

    // One open handle for each path reached so far, which spares reopening the shared parents for
    // every value.
    std::map<QString, HKEY> m_open;
    QSet<QString> m_created;
    std::vector<QString> m_createdOrder;
    std::vector<Previous> m_previous;
};

// Deletes a key with everything below it; a key that is not there counts as deleted.
bool deleteTree(const std::u16string& path)
{
    HKEY key = nullptr;
    const LSTATUS open = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (open == ERROR_FILE_NOT_FOUND)
        return true;
    if (open != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // Index 0 is asked for every time, because deleting a subkey moves the next one into its
    // place; a rising index would skip keys.
    for (;;) {
        // Registry key names have at most 255 characters, so this holds any of them with its null.
        WCHAR name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (!deleteTree(path + u"\\" + std::u16string(name, length))) {
            // A subkey that could not be deleted would come up at index 0 again, so going on would
            // never end.
            ok = false;
            break;
        }
    }
    RegCloseKey(key);
    // The delete is tried even after a failed subkey, but the result is then false. It also fails
    // while subkeys remain, which covers an enumeration that ended early.
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()) == ERROR_SUCCESS && ok;
}

// The top keys registration writes, in order: ProgIDs, the type library, class keys, interfaces.
QStringList topKeys(QAxFactory& factory, const QString& module)
{
    // The conditions here repeat those in writeRegistration. A key added there outside these trees
    // has to be added here as well, or it stays behind after removal.
    QStringList keys;
    for (const QString& key : factory.featureList()) {
        if (!factory.isCreatable(key) || factory.classID(key).isNull())
            continue;
        const QString prog = module + QLatin1Char('.') + QAxFactory::comName(key);
        // Class "ns::Foo" in module "hostlink" gives "hostlink.nsFoo" and "hostlink.nsFoo.1".
        keys << kClasses + prog << kClasses + prog + QStringLiteral(".1");
    }
    // Names the key above the version, so every version registered under this id goes with it.
    keys << kClasses + QStringLiteral("TypeLib\\") + braced(factory.typeLibID());
    for (const QString& key : factory.featureList())
        if (factory.isCreatable(key) && !factory.classID(key).isNull())
            keys << kClasses + QStringLiteral("CLSID\\") + braced(factory.classID(key));
    // Interfaces are listed for classes that cannot be created too, just as they are registered.
    for (const QString& key : factory.featureList()) {
        if (!factory.interfaceID(key).isNull())
            keys << kClasses + QStringLiteral("Interface\\") + braced(factory.interfaceID(key));
        if (!factory.eventsID(key).isNull())
            keys << kClasses + QStringLiteral("Interface\\") + braced(factory.eventsID(key));
    }
    return keys;
}

// Returns false at the first write that fails and leaves the undoing to the caller, who owns the
// transaction.
bool writeRegistration(Transaction& t, QAxFactory& factory, const QString& path, const QString& module)
{
    const QString libId = braced(factory.typeLibID());
    const QString version = QStringLiteral("1.0");
    // The system's own proxy for IDispatch: dispinterfaces are marshalled through it and need no
    // proxy library of their own.
    const QString psDispatch = braced(uuidOf(CLSID_PSDispatch));
    for (const QString& key : factory.featureList()) {
        // The class factory refuses classes that are not creatable, so a ProgID or CLSID for them
        // would lead nowhere.
        if (!factory.isCreatable(key) || factory.classID(key).isNull())
            continue;
        const QString com = QAxFactory::comName(key);
        const QString prog = module + QLatin1Char('.') + com;
        const QString progVersion = prog + QStringLiteral(".1");
        const QString clsid = braced(factory.classID(key));
        const QString description = com + QStringLiteral(" Class");
        const QString classKey = kClasses + QStringLiteral("CLSID\\") + clsid;
        // The ProgID leads to the class id, and the class key leads to the library and back to
        // both ProgIDs. The chain stops at the first failure, so later values are not attempted.
        if (!t.setValue(kClasses + prog, QString(), description) ||
            !t.setValue(kClasses + prog + QStringLiteral("\\CLSID"), QString(), clsid) ||
            !t.setValue(kClasses + prog + QStringLiteral("\\CurVer"), QString(), progVersion) ||
            !t.setValue(kClasses + progVersion, QString(), description) ||
            !t.setValue(kClasses + progVersion + QStringLiteral("\\CLSID"), QString(), clsid) ||
            !t.setValue(classKey, QString(), description) ||
            !t.setValue(classKey, QStringLiteral("AppID"), braced(factory.appID())) ||
            !t.setValue(classKey + QStringLiteral("\\InprocServer32"), QString(), path) ||
            !t.setValue(classKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                        QStringLiteral("Apartment")) ||
            !t.setValue(classKey + QStringLiteral("\\ProgID"), QString(), progVersion) ||
            !t.setValue(classKey + QStringLiteral("\\VersionIndependentProgID"), QString(), prog) ||
            !t.setValue(classKey + QStringLiteral("\\TypeLib"), QString(), libId) ||
            !t.setValue(classKey + QStringLiteral("\\Version"), QString(), version) ||
            !t.createKey(classKey + QStringLiteral("\\Programmable")))
            return false;
        const QMetaObject* mo = factory.metaObject(key);
        // The model is built just to learn whether the class is a control; true fits because this
        // loop has already passed over classes that are not creatable. The Control key is a marker
        // without a value.
        if (buildModel(factory, mo, true).isControl && !t.createKey(classKey + QStringLiteral("\\Control")))
            return false;
    }
    // Written once per server, after the classes, whose TypeLib values point to this id.
    const QString typeLib = kClasses + QStringLiteral("TypeLib\\") + libId + QStringLiteral("\\") + version;
    if (!t.setValue(typeLib, QString(), module + QStringLiteral(" 1.0 Type Library")) ||
        !t.setValue(typeLib + QStringLiteral("\\0\\win64"), QString(), path) ||
        !t.setValue(typeLib + QStringLiteral("\\FLAGS"), QString(), QStringLiteral("0")) ||
        !t.setValue(typeLib + QStringLiteral("\\HELPDIR"), QString(), QFileInfo(path).absolutePath()))
        return false;
    // Covers the whole class list, since objects of classes that are not creatable are still
    // handed out and called through their interfaces.
    for (const QString& key : factory.featureList()) {
        const QString com = QAxFactory::comName(key);
        // For "ns::Foo" the names are "InsFoo" and "InsFooEvents".
        const std::pair<QUuid, QString> interfaces[] = {
            {factory.interfaceID(key), QStringLiteral("I") + com},
            {factory.eventsID(key), QStringLiteral("I") + com + QStringLiteral("Events")},
        };
        for (const auto& [id, name] : interfaces) {
            // A class that declares no id for one of the two gets no key for it.
            if (id.isNull())
                continue;
            const QString k = kClasses + QStringLiteral("Interface\\") + braced(id);
            if (!t.setValue(k, QString(), name) ||
                !t.setValue(k + QStringLiteral("\\ProxyStubClsid"), QString(), psDispatch) ||
                !t.setValue(k + QStringLiteral("\\ProxyStubClsid32"), QString(), psDispatch) ||
                !t.setValue(k + QStringLiteral("\\TypeLib"), QString(), libId) ||
                !t.setValue(k + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), version))
                return false;
        }
    }
    return true;
}

} // namespace

// The anchor must be an address inside the server library itself, because the path found from it
// is what hosts will load. Every failure comes back as SELFREG_E_CLASS.
HRESULT registerServer(QAxFactory& factory, const void* anchor)
{
    try {
        const QString path = modulePath(anchor);
        if (path.isEmpty())
            return SELFREG_E_CLASS;
        Transaction t;
        if (!writeRegistration(t, factory, path, moduleName(path))) {
            // Nothing of a failed registration stays behind.
            t.rollback();
            return SELFREG_E_CLASS;
        }
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// The library must have the same file name as when it was registered: the ProgIDs are built from
// it, and a key that is not found counts as deleted.
HRESULT unregisterServer(QAxFactory& factory, const void* anchor)
{
    try {
        const QString path = modulePath(anchor);
        if (path.isEmpty())
            return SELFREG_E_CLASS;
        bool ok = true;
        // deleteTree stands before ok, so the remaining keys are still deleted after one has
        // failed.
        for (const QString& key : topKeys(factory, moduleName(path)))
            ok = deleteTree(wide(key)) && ok;
        return ok ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Needs no registry access. A null version stands for "1.0", and a null outfile is refused before
// any work is done.
HRESULT dumpIdl(QAxFactory& factory, const void* anchor, const char* outfile, const char* version)
{
    try {
        if (!outfile)
            return E_INVALIDARG;
        const QString path = modulePath(anchor);
        if (path.isEmpty())
            return E_FAIL;
        // The text is complete before the file is opened, so a failure while building it leaves an
        // existing file untouched.
        const QByteArray text = idlText(factory, moduleName(path),
                                        version ? QString::fromUtf8(version) : QStringLiteral("1.0"));
        QFile file(QString::fromUtf8(outfile));
        // Replaces earlier content. A write that takes fewer bytes than the text has counts as a
        // failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return E_FAIL;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace axserver
