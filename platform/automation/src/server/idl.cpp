// The type library as IDL text, written from the classes' metadata.
#include "server/server_p.h"

#include <QSet>
#include <QTextStream>

namespace axserver {

namespace {

// Turns the class models into the IDL source of one type library. The models are collected once,
// in the order of the factory's class list, and several passes over them write the enumerations,
// the forward declarations, the interfaces with their events, and last the coclasses. The order
// matters, since later parts refer to names that earlier parts declare. The text grows in one
// string and goes back to the caller as UTF-8; nothing is written to disk here.
QString plain(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// A parameter without a name is called after its zero-based position, so an unnamed third one
// becomes "p2". A by-reference type gets a pointer star and is marked [out].
QByteArray paramText(const TypeInfo& t, const QByteArray& name, int index)
{
    const QByteArray n = name.isEmpty() ? "p" + QByteArray::number(index) : name;
    if (t.byRef)
        return "[out] " + t.idlName + "* " + n;
    return "[in] " + t.idlName + ' ' + n;
}

// The name list may be shorter than the type list; a missing name is passed on as empty, and
// paramText then numbers it.
QByteArray params(const QVector<TypeInfo>& types, const QList<QByteArray>& names)
{
    QByteArrayList parts;
    for (int i = 0; i < types.size(); ++i)
        parts << paramText(types[i], i < names.size() ? names[i] : QByteArray(), i);
    return parts.join(", ");
}

} // namespace

QByteArray idlText(QAxFactory& factory, const QString& module, const QString& version)
{
    // Shared with the factory's cache, which builds a model at its first use. Each key comes from
    // the class list itself, so its meta-object is there to look up.
    QVector<std::shared_ptr<ClassModel>> models;
    for (const QString& key : factory.featureList())
        models << factory.d_func()->model(factory, factory.metaObject(key));

    QString out;
    // The stream writes into out through a pointer, so out has to outlive it.
    QTextStream s(&out);
    s << "/* Type library of the automation server \"" << module << "\", written from its classes' metadata. */\n\n";
    s << "import \"ocidl.idl\";\n#include <olectl.h>\n\n";
    s << "[\n    uuid(" << plain(factory.typeLibID()) << "),\n    version(" << version << "),\n    lcid(1033),\n"
      << "    helpstring(\"" << module << ' ' << version << " Type Library\")\n]\n";
    s << "library " << module << "Lib\n{\n";
    s << "    importlib(\"stdole32.tlb\");\n    importlib(\"stdole2.tlb\");\n\n";

    // Enumerations once each, under their own names.
    QSet<QByteArray> enumsDone;
    // Spans the enumerations of all classes, not just the one being written.
    QSet<QByteArray> valuesDone;
    for (const auto& m : models) {
        for (const QMetaEnum& e : m->enums) {
            // Classes can carry the same enumeration. The name alone decides, so the first class
            // in the list that has it supplies the values.
            if (enumsDone.contains(e.name()))
                continue;
            enumsDone.insert(e.name());
            s << "    enum " << e.name() << " {\n";
            for (int i = 0; i < e.keyCount(); ++i) {
                QByteArray key = e.key(i);
                // Enumerator names share one scope in a type library.
                if (valuesDone.contains(key))
                    key = QByteArray(e.name()) + '_' + key;
                // The name as written is recorded, prefix included. If Color and then State both
                // have Red, the second is written as State_Red.
                valuesDone.insert(key);
                s << "        " << key << " = " << e.value(i) << (i + 1 < e.keyCount() ? ",\n" : "\n");
            }
            s << "    };\n\n";
        }
    }
    // Declared ahead of the bodies, so an interface can be named before the place where it is
    // defined.
    for (const auto& m : models)
        s << "    dispinterface I" << m->comName << ";\n";
    s << '\n';

    for (const auto& m : models) {
        s << "    [\n        uuid(" << plain(m->interfaceId) << "),\n        helpstring(\"" << m->comName
          << " Interface\")\n    ]\n";
        s << "    dispinterface I" << m->comName << "\n    {\n    properties:\n";
        // Properties and methods share one member list but stand in separate sections of a
        // dispinterface, hence two passes over it.
        for (const Member& member : m->members)
            if (member.isProperty)
                s << "        [id(" << member.id << ")" << (member.writable ? "" : ", readonly") << "] "
                  << member.type.idlName << ' ' << member.name << ";\n";
        s << "    methods:\n";
        for (const Member& member : m->members) {
            if (member.isProperty)
                continue;
            // This form supplies the parameter types and names for the whole method, so the code
            // relies on the list not being empty and on its first form being the longest.
            const MethodForm& full = member.forms.first();
            s << "        [id(" << member.id << ")] " << member.type.idlName << ' ' << member.name << '(';
            // Shorter forms make the trailing parameters optional.
            int required = full.params.size();
            // The shortest form sets how many parameters a caller must give. Forms with 3, 2 and 1
            // parameters leave required at 1, so the parameters at index 1 and 2 are marked
            // optional.
            for (const MethodForm& f : member.forms)
                required = qMin(required, f.params.size());
            QByteArrayList parts;
            for (int i = 0; i < full.params.size(); ++i) {
                const QByteArray p = paramText(full.params[i], i < full.paramNames.size() ? full.paramNames[i] : QByteArray(), i);
                parts << (i >= required ? "[optional] " + p : p);
            }
            s << parts.join(", ") << ");\n";
        }
        s << "    };\n\n";
        // Without an events id there is no events interface; the coclass pass makes the same test,
        // so it names only interfaces that were written.
        if (!m->eventsId.isNull()) {
            s << "    [\n        uuid(" << plain(m->eventsId) << "),\n        helpstring(\"" << m->comName
              << " Events Interface\")\n    ]\n";
            s << "    dispinterface I" << m->comName << "Events\n    {\n    properties:\n    methods:\n";
            for (const Event& e : m->events)
                s << "        [id(" << e.id << ")] void " << e.name << '(' << params(e.params, e.paramNames) << ");\n";
            s << "    };\n\n";
        }
    }

    for (const auto& m : models) {
        s << "    [\n        uuid(" << plain(m->classId) << "),\n        helpstring(\"" << m->comName << " Class\")";
        if (m->isControl)
            s << ",\n        control";
        // Such a class is still listed, because other objects can hand out its instances.
        if (!m->creatable)
            s << ",\n        noncreatable";
        s << "\n    ]\n    coclass " << m->comName << "\n    {\n        [default] dispinterface I" << m->comName
          << ";\n";
        if (!m->eventsId.isNull())
            s << "        [default, source] dispinterface I" << m->comName << "Events;\n";
        s << "    };\n\n";
    }
    s << "};\n";
    s.flush();
    return out.toUtf8();
}

} // namespace axserver
