#pragma once

// Names of commands, menus, groups, UI contexts and tool processes: a dotted text interned once
// per process and carried as one integer. Interned numbers start at 10000000 in the order of
// first use, so they differ between runs: settings keep the text. Interning is safe from any
// thread (libraries intern while they load).

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <string>

class Id
{
public:
    // The null id.
    Id() = default;
    // The number itself, neither looked up nor interned.
    Id(int uniqueIdentifier) : m_id(uniqueIdentifier) {}
    // Interns the zero-terminated UTF-8 bytes.
    Id(const char* name);
    Id(const wchar_t* name);
    Id(const std::wstring& name);
    Id(const QString& name);

    [[nodiscard]] static Id fromUniqueIdentifier(int uniqueIdentifier) { return Id(uniqueIdentifier); }
    [[nodiscard]] static Id fromName(const QByteArray& name);
    // An empty text is interned too.
    [[nodiscard]] static Id fromString(const QString& name);
    // An empty text gives the null id.
    [[nodiscard]] static Id fromSetting(const QVariant& variant);

    // The name; a null string when the number has no name.
    [[nodiscard]] QVariant toSetting() const;
    // The name, or the number's digits when it has none.
    [[nodiscard]] QString toString() const;
    // Empty when the number has no name.
    [[nodiscard]] QByteArray name() const;
    // The rest of the name after base's name, or an empty text when that is no prefix.
    [[nodiscard]] QString suffixAfter(Id base) const;
    [[nodiscard]] Id withPrefix(const char* prefix) const;
    [[nodiscard]] Id withSuffix(const char* suffix) const;
    [[nodiscard]] Id withSuffix(const QString& suffix) const;
    [[nodiscard]] Id withSuffix(int suffix) const;
    // By toString(), ignoring case (operator< compares numbers).
    [[nodiscard]] bool alphabeticallyBefore(Id other) const;

    bool operator==(Id other) const { return m_id == other.m_id; }
    bool operator!=(Id other) const { return m_id != other.m_id; }
    bool operator<(Id other) const { return m_id < other.m_id; }
    bool operator>(Id other) const { return m_id > other.m_id; }
    // The name against the text, byte by byte; false without a name or a text.
    bool operator==(const char* name) const;
    bool operator!=(const char* name) const { return !operator==(name); }

    [[nodiscard]] bool isValid() const { return m_id != 0; }
    [[nodiscard]] int uniqueIdentifier() const { return m_id; }

    // Enters the pair as it is: the text is not copied and must outlive the process's use of it;
    // the counter of new numbers is not touched.
    static void registerId(int number, const char* name);

private:
    int m_id = 0;
};

inline uint qHash(Id id, uint seed = 0) noexcept
{
    return ::qHash(id.uniqueIdentifier(), seed);
}

Q_DECLARE_METATYPE(Id)

// An ordered list of ids naming the UI contexts in which a command's action applies.
class Context
{
public:
    Context() = default;
    explicit Context(Id c1) { m_ids.append(c1); }
    Context(Id c1, Id c2) { m_ids << c1 << c2; }
    Context(Id c1, Id c2, Id c3) { m_ids << c1 << c2 << c3; }

    void add(Id id) { m_ids.append(id); }
    void add(const Context& other) { m_ids.append(other.m_ids); }
    void prepend(Id id) { m_ids.prepend(id); }
    // Expects 0 <= i < size().
    [[nodiscard]] Id at(int i) const { return m_ids.at(i); }
    [[nodiscard]] QList<Id>::const_iterator begin() const { return m_ids.cbegin(); }
    [[nodiscard]] QList<Id>::const_iterator end() const { return m_ids.cend(); }
    [[nodiscard]] bool contains(Id id) const { return m_ids.contains(id); }
    // The first position, -1 when absent.
    [[nodiscard]] int indexOf(Id id) const { return m_ids.indexOf(id); }
    [[nodiscard]] bool isEmpty() const { return m_ids.isEmpty(); }
    [[nodiscard]] int size() const { return m_ids.size(); }
    // Nothing for a position out of range.
    void removeAt(int i)
    {
        if (i >= 0 && i < m_ids.size())
            m_ids.removeAt(i);
    }
    bool operator==(const Context& other) const { return m_ids == other.m_ids; }

private:
    QList<Id> m_ids;
};

// A QObject that carries one Context.
class IfContext : public QObject
{
    Q_OBJECT
public:
    explicit IfContext(QObject* parent = nullptr);
    ~IfContext() override;

    [[nodiscard]] virtual Context context() const;
    virtual void setContext(const Context& context);

private:
    Context m_context;
};
