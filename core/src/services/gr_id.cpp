/*
 * Interns names as integers, so that ids can be compared and copied as plain numbers. One
 * process-wide table maps names to numbers and back, and both directions are guarded by its mutex.
 * Constructors and the prefix and suffix methods go through intern, which returns the known number
 * or hands out the next one; the reading methods go through lookUp, which copies the bytes out
 * under the lock.
 */
#include "services/gr_id.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Interned names count up from here, so numbers below it can be given to registerId without a
// clash.
constexpr int kFirstNumber = 10000000;

// A view of the name that does not own its text; once stored in the table, the text must stay
// alive and unchanged.
struct NameKey {
    const char* text = nullptr;
    int length = 0;
    std::uint32_t hash = 0;

    bool operator==(const NameKey& other) const
    {
        return hash == other.hash && length == other.length &&
               std::memcmp(text, other.text, std::size_t(length)) == 0;
    }
};

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const { return key.hash; }
};

std::uint32_t nameHash(const char* text, int length)
{
    std::uint32_t h = 0;
    for (int i = 0; i < length; ++i) {
        // Each byte counts signed, whatever the platform's char is.
        const auto byte = static_cast<std::int8_t>(text[i]);
        const std::uint32_t c = static_cast<std::uint32_t>(static_cast<std::int32_t>(byte)) + h * 16u;
        // Bits 28 to 31 are folded into bits 5 to 8 and then cleared, which keeps the hash within
        // 28 bits. For "AB", 65 is followed by 66 + 65 * 16 = 1106.
        h = (c ^ ((c >> 23) & 0x1E0u)) & 0x0FFFFFFFu;
    }
    return h;
}

// The process's name table. Made at the first use (a library may intern in its static
// initialisation) and never destroyed, so that ids stay readable until the process ends.
struct NameTable {
    std::mutex mutex;
    std::unordered_map<NameKey, int, NameKeyHash> numbers;
    std::unordered_map<int, NameKey> names;
    std::vector<std::unique_ptr<char[]>> copies;
    int next = kFirstNumber;
};

NameTable& table()
{
    static NameTable* const instance = new NameTable;
    return *instance;
}

int intern(const char* text, std::size_t size)
{
    // A name ends at its first zero byte.
    const auto length = static_cast<int>(::strnlen(text, size));
    NameKey key{text, length, nameHash(text, length)};
    NameTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.numbers.find(key);
    if (found != t.numbers.end())
        return found->second;
    auto copy = std::make_unique<char[]>(std::size_t(length) + 1);
    std::memcpy(copy.get(), text, std::size_t(length));
    copy[std::size_t(length)] = '\0';
    // Up to here the key points at the caller's buffer, which may vanish after the call. It must
    // point at the table's own copy before it is stored.
    key.text = copy.get();
    t.copies.push_back(std::move(copy));
    const int number = t.next++;
    t.numbers.emplace(key, number);
    t.names[number] = key;
    return number;
}

int intern(const QByteArray& bytes)
{
    return intern(bytes.constData(), std::size_t(bytes.size()));
}

// The name's bytes, or false when the number has none.
bool lookUp(int number, QByteArray* name)
{
    NameTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.names.find(number);
    if (found == t.names.end())
        return false;
    *name = QByteArray(found->second.text, found->second.length);
    return true;
}

} // namespace

Id::Id(const char* name) : m_id(name ? intern(name, std::strlen(name)) : 0) {}

// Wide text is interned as UTF-8, so L"Open" and "Open" give the same id.
Id::Id(const wchar_t* name) : m_id(name ? intern(QString::fromWCharArray(name).toUtf8()) : 0) {}

Id::Id(const std::wstring& name)
    : m_id(intern(QString::fromWCharArray(name.data(), static_cast<int>(name.size())).toUtf8()))
{
}

Id::Id(const QString& name) : m_id(intern(name.toUtf8())) {}

Id Id::fromName(const QByteArray& name)
{
    return Id(intern(name));
}

Id Id::fromString(const QString& name)
{
    return Id(intern(name.toUtf8()));
}

Id Id::fromSetting(const QVariant& variant)
{
    const QByteArray text = variant.toString().toUtf8();
    // Counterpart of toSetting, which writes an empty string for an id without a name. Settings
    // hold the name because an interned number depends on the order of first use and may differ in
    // the next run.
    if (text.isEmpty())
        return Id();
    return Id(intern(text));
}

QVariant Id::toSetting() const
{
    QByteArray text;
    if (!lookUp(m_id, &text))
        return QVariant(QString());
    return QVariant(QString::fromUtf8(text));
}

QString Id::toString() const
{
    QByteArray text;
    // An id without a name shows its number here, whereas name() gives empty bytes.
    if (!lookUp(m_id, &text))
        return QString::number(m_id);
    return QString::fromUtf8(text);
}

QByteArray Id::name() const
{
    QByteArray text;
    lookUp(m_id, &text);
    return text;
}

QString Id::suffixAfter(Id base) const
{
    const QByteArray baseName = base.name();
    const QByteArray ownName = name();
    // "Menu.Tools" after "Menu." gives "Tools". An empty result can mean either no match or equal
    // names, and a base without a name gives the whole own name.
    if (!ownName.startsWith(baseName))
        return QString();
    return QString::fromUtf8(ownName.mid(baseName.size()));
}

Id Id::withPrefix(const char* prefix) const
{
    return Id(intern(QByteArray(prefix ? prefix : "") + name()));
}

Id Id::withSuffix(const char* suffix) const
{
    return Id(intern(name() + QByteArray(suffix ? suffix : "")));
}

Id Id::withSuffix(const QString& suffix) const
{
    return Id(intern(name() + suffix.toUtf8()));
}

Id Id::withSuffix(int suffix) const
{
    return Id(intern(name() + QByteArray::number(suffix)));
}

bool Id::alphabeticallyBefore(Id other) const
{
    // Names that differ only in case are not before one another in either direction.
    return toString().compare(other.toString(), Qt::CaseInsensitive) < 0;
}

bool Id::operator==(const char* text) const
{
    if (!text)
        return false;
    QByteArray own;
    if (!lookUp(m_id, &own))
        return false;
    return std::strcmp(own.constData(), text) == 0;
}

// Ties a fixed number to a name without copying the text, so the pointer must stay valid until the
// process ends, as a literal does. Call it before the name is first interned: ids made earlier
// keep their old number and would not equal later ones.
void Id::registerId(int number, const char* name)
{
    if (!name)
        return;
    const auto length = static_cast<int>(std::strlen(name));
    const NameKey key{name, length, nameHash(name, length)};
    NameTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.numbers[key] = number;
    t.names[number] = key;
}

IfContext::IfContext(QObject* parent) : QObject(parent) {}
IfContext::~IfContext() = default;

Context IfContext::context() const
{
    return m_context;
}

void IfContext::setContext(const Context& context)
{
    m_context = context;
}
