// The members a class exposes: properties, then public slots, then (as events) signals, from the
// ToSuperClass class down.
#include "server/server_p.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QWidget>

namespace axserver {

namespace {

// Found in the class or a base of it; scope may name the class ("Ax::Editor::OpenType").
bool findEnum(const QMetaObject* owner, const QByteArray& spelled, QMetaEnum* out)
{
    QByteArray scope;
    QByteArray name = spelled;
    // Splits at the last separator: "Ax::Editor::OpenType" gives scope "Ax::Editor" and name
    // "OpenType".
    const int colons = spelled.lastIndexOf("::");
    if (colons >= 0) {
        scope = spelled.left(colons);
        name = spelled.mid(colons + 2);
    }
    for (const QMetaObject* mo = owner; mo; mo = mo->superClass()) {
        // A scope may be the full class name or its tail, so "Editor" matches the class
        // "Ax::Editor". Without a scope, the class and its bases are searched in turn and the
        // nearest enum wins.
        if (!scope.isEmpty() && scope != mo->className() && !QByteArray(mo->className()).endsWith("::" + scope))
            continue;
        const int index = mo->indexOfEnumerator(name.constData());
        if (index >= 0) {
            *out = mo->enumerator(index);
            return true;
        }
    }
    return false;
}

// Returns the meta object of a class on the factory's list, not that of the derived class asked
// for, so a derived type is presented through the interface of its listed base. Null means that
// the type cannot cross as an object.
const QMetaObject* listedClass(const QAxFactory& factory, const QByteArray& name)
{
    const QMetaObject* mo = factory.metaObject(QString::fromLatin1(name));
    if (mo)
        return mo;
    // A name the factory does not know is tried as a registered pointer type, which leads to its
    // meta object and so to its bases.
    const int type = QMetaType::type(name + '*');
    if (type == QMetaType::UnknownType)
        return nullptr;
    mo = QMetaType::metaObjectForType(type);
    // Only classes of the list (or derived from one) cross as objects.
    for (const QString& key : factory.featureList())
        if (mo && mo->inherits(factory.metaObject(key)))
            return factory.metaObject(key);
    return nullptr;
}

// Members Qt's objects have that mean nothing to a host.
bool ignored(const QByteArray& name)
{
    return name == "objectName" || name == "deleteLater" || name.startsWith("_q_");
}

// A widget's style sheet makes Qt open every url(...) it names on the GUI thread: a named pipe
// or a remote share would hold the host for good. Hosts never need it.
bool opensFiles(const QMetaObject* mo, const QByteArray& name)
{
    return mo->inherits(&QWidget::staticMetaObject) && (name == "styleSheet" || name == "setStyleSheet");
}

QString classInfo(const QMetaObject* mo, const char* name)
{
    const int index = mo->indexOfClassInfo(name);
    return index >= 0 ? QString::fromLatin1(mo->classInfo(index).value()) : QString();
}

// Collects the enums that members and events use. Other types are ignored, so callers can pass any
// type; name and scope are both compared, which keeps equally named enums of two classes apart.
void addEnum(ClassModel& model, const TypeInfo& type)
{
    if (type.kind != TypeInfo::Enum)
        return;
    for (const QMetaEnum& e : model.enums)
        if (qstrcmp(e.name(), type.enumerator.name()) == 0 && qstrcmp(e.scope(), type.enumerator.scope()) == 0)
            return;
    model.enums << type.enumerator;
}

} // namespace

// Maps a C++ type spelling to its COM form. Qualifiers are stripped first, then the name is tried
// as a simple type, as a pointer to a listed class and last as an enum of the owner. On false, out
// is left unchanged and callers drop the member that uses the type.
bool resolveType(const QAxFactory& factory, const QMetaObject* owner, const QByteArray& spelled, TypeInfo* out)
{
    TypeInfo t;
    QByteArray name = spelled.trimmed();
    if (name.startsWith("const "))
        name = name.mid(6);
    // A non-const reference marks an [out] argument: "QString&" sets byRef, while "const QString&"
    // resolves like plain "QString".
    if (name.endsWith('&')) {
        t.byRef = true;
        name.chop(1);
        if (spelled.startsWith("const "))
            t.byRef = false; // a const reference is an input
    }
    // Spellings are compared exactly, so aliases such as qlonglong and qint64 have a row each with
    // the same mapping.
    static const struct {
        const char* name;
        TypeInfo::Kind kind;
        int metaType;
        const char* idl;
    } simple[] = {
        {"void", TypeInfo::Void, QMetaType::Void, "void"},
        {"bool", TypeInfo::Bool, QMetaType::Bool, "VARIANT_BOOL"},
        {"int", TypeInfo::Int, QMetaType::Int, "int"},
        {"uint", TypeInfo::UInt, QMetaType::UInt, "unsigned int"},
        {"unsigned int", TypeInfo::UInt, QMetaType::UInt, "unsigned int"},
        {"double", TypeInfo::Double, QMetaType::Double, "double"},
        {"qlonglong", TypeInfo::LongLong, QMetaType::LongLong, "hyper"},
        {"qint64", TypeInfo::LongLong, QMetaType::LongLong, "hyper"},
        {"qulonglong", TypeInfo::ULongLong, QMetaType::ULongLong, "unsigned hyper"},
        {"quint64", TypeInfo::ULongLong, QMetaType::ULongLong, "unsigned hyper"},
        {"QString", TypeInfo::String, QMetaType::QString, "BSTR"},
        {"QStringList", TypeInfo::StringList, QMetaType::QStringList, "SAFEARRAY(BSTR)"},
        {"QByteArray", TypeInfo::ByteArray, QMetaType::QByteArray, "SAFEARRAY(unsigned char)"},
        {"QColor", TypeInfo::Color, QMetaType::QColor, "OLE_COLOR"},
        {"QDateTime", TypeInfo::DateTime, QMetaType::QDateTime, "DATE"},
        {"QVariant", TypeInfo::Variant, QMetaType::QVariant, "VARIANT"},
    };
    for (const auto& s : simple) {
        if (name == s.name) {
            if (t.kind == TypeInfo::Void && t.byRef && s.kind == TypeInfo::Void)
                return false;
            t.kind = s.kind;
            t.metaType = s.metaType;
            t.idlName = s.idl;
            *out = t;
            return true;
        }
    }
    if (name.endsWith('*')) {
        // A reference to an object pointer has no mapping here, so objects cannot be [out]
        // arguments.
        if (t.byRef)
            return false;
        const QMetaObject* mo = listedClass(factory, name.left(name.size() - 1).trimmed());
        if (!mo)
            return false;
        t.kind = TypeInfo::Object;
        t.objectClass = mo;
        // Named after the listed class that listedClass returned, which may be a base of the one
        // spelled in the signature.
        t.idlName = "I" + QAxFactory::comName(QString::fromLatin1(mo->className())).toLatin1() + '*';
        *out = t;
        return true;
    }
    QMetaEnum e;
    if (findEnum(owner, name, &e)) {
        // Enum values travel as plain integers; the enumerator is kept for the model's list of
        // enums.
        t.kind = TypeInfo::Enum;
        t.enumerator = e;
        t.metaType = QMetaType::Int;
        t.idlName = "enum " + QByteArray(e.name());
        *out = t;
        return true;
    }
    return false;
}

// Builds the description that ComObject works from. Ids are positions in the finished lists, so
// adding, removing or reordering properties or slots in the Qt class shifts the ids of the members
// after them.
ClassModel buildModel(const QAxFactory& factory, const QMetaObject* mo, bool creatable)
{
    ClassModel model;
    model.metaObject = mo;
    model.qtName = QString::fromLatin1(mo->className());
    model.comName = QAxFactory::comName(model.qtName);
    model.creatable = creatable;
    model.isControl = mo->inherits(&QWidget::staticMetaObject);
    // An id missing from the class info becomes a null QUuid. ComObject creates no connection
    // point when the events id is null.
    model.classId = QUuid(classInfo(mo, "ClassID"));
    model.interfaceId = QUuid(classInfo(mo, "InterfaceID"));
    model.eventsId = QUuid(classInfo(mo, "EventsID"));

    // The cut-off: the ToSuperClass class's own members and those of the classes below it.
    int propertyOffset = 0;
    int methodOffset = 0;
    const QString top = classInfo(mo, "ToSuperClass");
    if (!top.isEmpty()) {
        // If no class in the chain matches ToSuperClass, the cut stays at the class itself and
        // just its own members are exposed. Without a ToSuperClass both offsets stay 0, and the
        // members of the bases are included as well.
        const QMetaObject* cut = mo;
        // The class can be given by its C++ name, its COM name or the unqualified end of its C++
        // name.
        for (const QMetaObject* c = mo; c; c = c->superClass())
            if (QString::fromLatin1(c->className()) == top || QAxFactory::comName(QString::fromLatin1(c->className())) == top ||
                QString::fromLatin1(c->className()).endsWith("::" + top)) {
                cut = c;
                break;
            }
        // The offset is the index of the first property the cut class declares itself: with 3
        // properties in its bases, the loop below starts at 3.
        propertyOffset = cut->propertyOffset();
        methodOffset = cut->methodOffset();
    }

    for (int i = propertyOffset; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isScriptable() || ignored(p.name()) || opensFiles(mo, p.name()))
            continue;
        TypeInfo type;
        // An enum property brings its enumerator along, so enums declared outside the class chain,
        // where findEnum does not look, work too. Flag types have to be resolved by name.
        if (p.isEnumType() && !p.isFlagType()) {
            type.kind = TypeInfo::Enum;
            type.enumerator = p.enumerator();
            type.metaType = QMetaType::Int;
            type.idlName = "enum " + QByteArray(type.enumerator.name());
        } else if (!resolveType(factory, mo, p.typeName(), &type) || type.kind == TypeInfo::Void) {
            continue;
        }
        Member m;
        m.name = QString::fromLatin1(p.name());
        m.isProperty = true;
        // This index counts from the top of the class chain, as QMetaObject::property expects when
        // ComObject looks the property up.
        m.propertyIndex = i;
        m.writable = p.isWritable();
        m.type = type;
        addEnum(model, type);
        model.members << m;
    }

    // How often a name has been met so far; used to number overloads.
    QHash<QByteArray, int> slotNames;
    QHash<QByteArray, int> signalNames;
    for (int i = methodOffset; i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        // Slots must be public to be exposed. Methods that are merely invokable are neither slots
        // nor signals and are passed over.
        const bool isSlot = method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public;
        const bool isSignal = method.methodType() == QMetaMethod::Signal;
        if (!isSlot && !isSignal)
            continue;
        const QByteArray name = method.name();
        if (ignored(name) || opensFiles(mo, name))
            continue;
        MethodForm form;
        form.index = i;
        form.paramNames = method.parameterNames();
        bool mapped = true;
        // One parameter without a mapping drops this form; the other forms and members are
        // unaffected.
        for (const QByteArray& typeName : method.parameterTypes()) {
            TypeInfo type;
            if (!resolveType(factory, mo, typeName, &type) || type.kind == TypeInfo::Void) {
                mapped = false;
                break;
            }
            form.params << type;
        }
        TypeInfo result;
        if (mapped && !resolveType(factory, mo, method.typeName(), &result))
            mapped = false;

        if (isSlot) {
            // Qt lists a slot's shorter forms (default arguments) right after it: one member.
            if (method.attributes() & QMetaMethod::Cloned) {
                // The full form may have been dropped as unmappable, leaving another slot or a
                // property as the last member. Comparing names keeps the shorter form from being
                // attached to that one.
                if (mapped && !model.members.isEmpty() && !model.members.last().isProperty &&
                    mo->method(model.members.last().forms.first().index).name() == name)
                    model.members.last().forms << form;
                continue;
            }
            // Counted before the mapping test, so a dropped overload still uses up its number: if
            // the first load cannot be mapped, the second is still called load_1.
            const int seen = slotNames.value(name, 0);
            slotNames[name] = seen + 1;
            if (!mapped)
                continue;
            Member m;
            m.name = seen ? QString::fromLatin1(name) + '_' + QString::number(seen) : QString::fromLatin1(name);
            m.type = result;
            m.forms << form;
            addEnum(model, result);
            for (const TypeInfo& t : form.params)
                addEnum(model, t);
            model.members << m;
        } else {
            // Each signal form is an event of its own; overloads are told apart by a number.
            const int seen = signalNames.value(name, 0);
            signalNames[name] = seen + 1;
            // A signal that returns a value has no event form, although it too takes a number.
            if (!mapped || result.kind != TypeInfo::Void)
                continue;
            Event e;
            e.name = seen ? QString::fromLatin1(name) + '_' + QString::number(seen) : QString::fromLatin1(name);
            e.signalIndex = i;
            e.params = form.params;
            e.paramNames = form.paramNames;
            for (const TypeInfo& t : form.params)
                addEnum(model, t);
            model.events << e;
        }
    }
    // Ids start at 1 because 0 is DISPID_VALUE, the default member. Names are stored in lower case
    // to match lookUpNames; if two differ only in case, the later one is found by name while both
    // keep their ids.
    for (int i = 0; i < model.members.size(); ++i) {
        model.members[i].id = i + 1;
        model.byName.insert(model.members[i].name.toLower(), i);
    }
    for (int i = 0; i < model.events.size(); ++i)
        model.events[i].id = i + 1;
    return model;
}

} // namespace axserver
