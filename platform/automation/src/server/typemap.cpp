// The mapping between Qt's types and COM's.
#include "server/server_p.h"

#include <QColor>
#include <QDateTime>
#include <QMetaType>

#include <cmath>
#include <limits>

namespace axserver {

namespace {

// Converts values between VARIANT and Qt in both directions, driven by a TypeInfo that gives the
// wanted kind. Incoming values go through fromVariant, which flattens a reference with plainView
// and then applies the rules of the kind. Outgoing ones go through toVariant, and writeByRef
// builds on it to fill a caller's by-reference VARIANT. For the kind Variant both directions
// choose a form from the value itself and call themselves again for lists. ArgValue, readQt and
// writeQt cover the other edge, moving a QVariant to and from the raw storage that a meta-call
// works on.
constexpr qint64 kMsPerDay = 86400000;
// Day zero of the OLE DATE count; toDate and fromDate must both measure from it for a date to
// survive the round trip.
const QDate kEpoch(1899, 12, 30);

// A plain (not by-reference) view of a VARIANT: references are followed once.
bool plainView(const VARIANT& in, VARIANT* out)
{
    // The copy is shallow: a string, array or interface in the view still belongs to `in`, so the
    // view must not go to VariantClear or outlive `in`.
    if (!(in.vt & VT_BYREF)) {
        *out = in;
        return true;
    }
    if (!in.byref)
        return false;
    VARIANT v;
    VariantInit(&v);
    const VARTYPE base = in.vt & ~VT_BYREF;
    // A reference may lead to another whole VARIANT. That one is taken as it stands, but a further
    // reference inside it is refused, so callers never see VT_BYREF in the view.
    if (base == VT_VARIANT) {
        if (in.pvarVal->vt & VT_BYREF)
            return false;
        *out = *in.pvarVal;
        return true;
    }
    v.vt = base;
    // The array flag has to be tested first, because base still carries it (VT_ARRAY | VT_BSTR,
    // say) and would match no case of the switch.
    if (base & VT_ARRAY) {
        v.parray = *in.pparray;
    } else {
        // Cases are grouped by width, not meaning. The union members share storage, so copying a
        // VT_R4 through lVal or a VT_DATE through llVal keeps its bits, and v.vt still tells how
        // to read them.
        switch (base) {
        case VT_I1:
        case VT_UI1:
            v.bVal = *in.pbVal;
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            v.iVal = *in.piVal;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            v.lVal = *in.plVal;
            break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
            v.llVal = *in.pllVal;
            break;
        case VT_BSTR:
            v.bstrVal = *in.pbstrVal;
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            v.punkVal = *in.ppunkVal;
            break;
        default:
            return false;
        }
    }
    *out = v;
    return true;
}

// Integer of any integer VARIANT type; false for others.
bool integerOf(const VARIANT& v, long double* out)
{
    // VT_BOOL and the floating types are absent on purpose of the rule: a truth value or a 2.0
    // does not pass as an integer and ends as a type mismatch in integerInRange.
    switch (v.vt) {
    case VT_I1:
        *out = v.cVal;
        return true;
    case VT_UI1:
        *out = v.bVal;
        return true;
    case VT_I2:
        *out = v.iVal;
        return true;
    case VT_UI2:
        *out = v.uiVal;
        return true;
    case VT_I4:
    case VT_INT:
        *out = v.lVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        *out = v.ulVal;
        return true;
    case VT_I8:
        *out = v.llVal;
        return true;
    case VT_UI8:
        *out = v.ullVal;
        return true;
    default:
        return false;
    }
}

// Tells a wrong type from a wrong size: with lo = 0, a VT_BSTR answers DISP_E_TYPEMISMATCH and a
// VT_I4 of -1 answers DISP_E_OVERFLOW. On overflow `*out` already holds the rejected number, so
// callers must check the result before using it.
HRESULT integerInRange(const VARIANT& v, long double lo, long double hi, long double* out)
{
    if (!integerOf(v, out))
        return DISP_E_TYPEMISMATCH;
    return *out < lo || *out > hi ? DISP_E_OVERFLOW : S_OK;
}

// Accepts an array only when its elements have exactly the type asked for; nothing is converted.
// The array stays owned by the VARIANT.
HRESULT oneDimArray(const VARIANT& v, VARTYPE element, SAFEARRAY** out)
{
    if (v.vt != (VT_ARRAY | element))
        return DISP_E_TYPEMISMATCH;
    *out = v.parray;
    // A null array pointer with the right type tag counts as an empty array, so callers get S_OK
    // and must test `*out` before reading bounds or data.
    if (!v.parray)
        return S_OK;
    VARTYPE stored = 0;
    // The tag in the VARIANT is only the sender's word, so the type stored in the array is
    // compared too. Callers cast pvData straight to the element type and read rgsabound[0] alone,
    // which needs both this match and a single dimension.
    if (FAILED(SafeArrayGetVartype(v.parray, &stored)) || stored != element || SafeArrayGetDim(v.parray) != 1)
        return DISP_E_TYPEMISMATCH;
    return S_OK;
}

SAFEARRAY* bstrArray(const QStringList& list)
{
    // The new array owns the strings put into it, so destroying it frees them. An empty list gives
    // an array of zero elements, not a null pointer.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(list.size()));
    if (!sa)
        return nullptr;
    auto* data = static_cast<BSTR*>(sa->pvData);
    for (int i = 0; i < list.size(); ++i)
        data[i] = toBstr(list[i]);
    return sa;
}

} // namespace

QString fromBstr(BSTR s)
{
    if (!s)
        return QString();
    // The length comes from the BSTR itself and not from a terminator, so zero characters inside
    // the text are kept.
    const UINT len = SysStringLen(s);
    QString text(static_cast<int>(len), Qt::Uninitialized);
    QChar* out = text.data();
    for (UINT i = 0; i < len; ++i) {
        const char16_t c = s[i];
        bool lone = false;
        // Both tests look at the source `s`, not at the text being built, so a replacement cannot
        // affect its neighbour. D83D DE00 is a pair and stays; the reverse order DE00 D83D gives
        // two U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF)
            lone = !(i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
        else if (c >= 0xDC00 && c <= 0xDFFF)
            lone = !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF);
        out[i] = lone ? QChar(0xFFFD) : QChar(c);
    }
    // An empty BSTR must stay an empty, non-null text.
    if (len == 0)
        return QString(QLatin1String(""));
    return text;
}

BSTR toBstr(const QString& s)
{
    // Mirrors fromBstr: a null text becomes a null BSTR, while an empty non-null one goes on to
    // allocate a BSTR of length 0, so the two stay distinct in both directions.
    if (s.isNull())
        return nullptr;
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), static_cast<UINT>(s.size()));
    // Text from Qt is checked the same way as text from a host.
    const UINT len = static_cast<UINT>(s.size());
    // `b` is part of the condition because the allocation can fail; the loop is then skipped and
    // null is returned.
    for (UINT i = 0; b && i < len; ++i) {
        const char16_t c = b[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A valid pair is stepped over as a whole. That is why a low surrogate met at the top
            // of the loop needs no look back: it can only be a lone one.
            if (i + 1 < len && b[i + 1] >= 0xDC00 && b[i + 1] <= 0xDFFF)
                ++i;
            else
                b[i] = 0xFFFD;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            b[i] = 0xFFFD;
        }
    }
    return b;
}

DATE toDate(const QDateTime& dt)
{
    // An invalid date has no DATE form and gives 0.0, the same number as midnight on kEpoch.
    if (!dt.isValid())
        return 0.0;
    const qint64 days = kEpoch.daysTo(dt.date());
    // 18:00 is 64800000 ms, a fraction of 0.75. With it 1899-12-31 18:00 becomes 1.75, and
    // 1899-12-29 18:00 becomes -1 - 0.75 = -1.75.
    const double fraction = static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the whole part counts back and the fraction still counts forward.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool fromDate(DATE d, QDateTime* out)
{
    // The OLE range: 100-01-01 to 9999-12-31.
    if (!std::isfinite(d) || d < -657435.0 || d >= 2958466.0)
        return false;
    // Rounding goes toward zero on both sides, since the fraction is a time of day counted forward
    // even for negative dates. For -1.25, ceil gives day -1 and 0.25, thus 1899-12-29 06:00; floor
    // would give day -2 and 0.75.
    const double whole = d >= 0 ? std::floor(d) : std::ceil(d);
    const double fraction = std::fabs(d - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    // Rounding to milliseconds can reach a full day, which QTime cannot hold. 1.9999999999 rounds
    // to 86400000 ms, so it becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += 1;
    }
    const QDate date = kEpoch.addDays(days);
    *out = QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
    return out->isValid();
}

ArgValue::ArgValue(const TypeInfo& type) : m_type(type)
{
    // The other kinds get a default-constructed value of their meta-type, so pointer() has live
    // storage of the right type even before set(). These four are left out because they use
    // m_holder as a plain QVariant, use another field, or need no storage.
    if (type.kind != TypeInfo::Variant && type.kind != TypeInfo::Enum && type.kind != TypeInfo::Object &&
        type.kind != TypeInfo::Void)
        m_holder = QVariant(type.metaType, nullptr);
}

void ArgValue::set(const QVariant& value) { writeQt(pointer(), m_type, value); }

// The cast is needed because pointer() is not const; readQt only copies from the storage it
// returns.
QVariant ArgValue::get() const { return readQt(const_cast<ArgValue*>(this)->pointer(), m_type); }

void* ArgValue::pointer()
{
    switch (m_type.kind) {
    case TypeInfo::Variant:
        // A parameter of type QVariant needs the address of the QVariant itself, whereas the
        // default case hands out the address of the value inside it.
        return &m_holder;
    case TypeInfo::Enum:
        return &m_int;
    case TypeInfo::Object:
        return &m_object;
    case TypeInfo::Void:
        return nullptr;
    default:
        return m_holder.data();
    }
}

QVariant readQt(const void* p, const TypeInfo& t)
{
    switch (t.kind) {
    case TypeInfo::Void:
        return QVariant();
    case TypeInfo::Variant:
        return *static_cast<const QVariant*>(p);
    case TypeInfo::Enum:
        // An enumeration travels as a plain int, matching the m_int storage of ArgValue and the
        // Int handling in toVariant.
        return QVariant(*static_cast<const int*>(p));
    case TypeInfo::Object:
        return QVariant::fromValue(*static_cast<QObject* const*>(p));
    default:
        return QVariant(t.metaType, p);
    }
}

void writeQt(void* p, const TypeInfo& t, const QVariant& v)
{
    switch (t.kind) {
    case TypeInfo::Void:
        return;
    case TypeInfo::Variant:
        *static_cast<QVariant*>(p) = v;
        return;
    case TypeInfo::Enum:
        *static_cast<int*>(p) = v.toInt();
        return;
    case TypeInfo::Object:
        *static_cast<QObject**>(p) = qvariant_cast<QObject*>(v);
        return;
    default:
        break;
    }
    // Conversion works on a copy and is done before the target is touched, so the caller's value
    // keeps its type.
    QVariant converted = v;
    if (converted.userType() != t.metaType)
        converted.convert(t.metaType);
    // The old value is destroyed and a new one built in the same storage, so p must already point
    // to a live value of exactly t.metaType; raw memory will not do.
    QMetaType::destruct(t.metaType, p);
    QMetaType::construct(t.metaType, p, converted.constData());
}

HRESULT fromVariant(QAxFactory& factory, const VARIANT& raw, const TypeInfo& t, QVariant* out)
{
    VARIANT v;
    // From here on v carries no reference, so the cases below compare v.vt directly with plain
    // types.
    if (!plainView(raw, &v))
        return DISP_E_TYPEMISMATCH;
    long double n = 0;
    HRESULT hr = S_OK;
    switch (t.kind) {
    case TypeInfo::Void:
        *out = QVariant();
        return S_OK;
    case TypeInfo::Bool:
        // Numbers are not taken as truth values. Within VT_BOOL, any value other than
        // VARIANT_FALSE reads as true, not just VARIANT_TRUE.
        if (v.vt != VT_BOOL)
            return DISP_E_TYPEMISMATCH;
        *out = QVariant(v.boolVal != VARIANT_FALSE);
        return S_OK;
    case TypeInfo::Int:
    case TypeInfo::Enum:
        // An enumeration is checked against the range of int, not against its keys. A VT_UI4 of
        // 3000000000 exceeds 2147483647 and answers DISP_E_OVERFLOW.
        if (FAILED(hr = integerInRange(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &n)))
            return hr;
        *out = QVariant(static_cast<int>(n));
        return S_OK;
    case TypeInfo::UInt:
        if (FAILED(hr = integerInRange(v, 0, std::numeric_limits<uint>::max(), &n)))
            return hr;
        *out = QVariant(static_cast<uint>(n));
        return S_OK;
    case TypeInfo::LongLong:
        if (FAILED(hr = integerInRange(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                       &n)))
            return hr;
        *out = QVariant(static_cast<qlonglong>(n));
        return S_OK;
    case TypeInfo::ULongLong:
        if (FAILED(hr = integerInRange(v, 0, std::numeric_limits<quint64>::max(), &n)))
            return hr;
        *out = QVariant(static_cast<qulonglong>(n));
        return S_OK;
    case TypeInfo::Double:
        if (v.vt == VT_R8)
            *out = QVariant(v.dblVal);
        else if (v.vt == VT_R4)
            *out = QVariant(static_cast<double>(v.fltVal));
        else if (integerOf(v, &n))
            *out = QVariant(static_cast<double>(n));
        else
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    case TypeInfo::String:
        // Only text is accepted, and numbers are not formatted. VT_EMPTY gives a null QString, as
        // a null BSTR does.
        if (v.vt == VT_BSTR)
            *out = QVariant(fromBstr(v.bstrVal));
        else if (v.vt == VT_EMPTY)
            *out = QVariant(QString());
        else
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    case TypeInfo::StringList: {
        SAFEARRAY* sa = nullptr;
        if (FAILED(hr = oneDimArray(v, VT_BSTR, &sa)))
            return hr;
        QStringList list;
        if (sa) {
            const auto* data = static_cast<const BSTR*>(sa->pvData);
            // Elements are read in storage order from pvData, so the array's lower bound has no
            // effect on the list.
            for (ULONG i = 0; i < sa->rgsabound[0].cElements; ++i)
                list << fromBstr(data[i]);
        }
        *out = QVariant(list);
        return S_OK;
    }
    case TypeInfo::ByteArray: {
        SAFEARRAY* sa = nullptr;
        if (FAILED(hr = oneDimArray(v, VT_UI1, &sa)))
            return hr;
        *out = QVariant(sa ? QByteArray(static_cast<const char*>(sa->pvData), static_cast<int>(sa->rgsabound[0].cElements))
                           : QByteArray());
        return S_OK;
    }
    case TypeInfo::Color: {
        // The range spans both int and uint because a host may send the same 32 bits signed or
        // unsigned.
        if (FAILED(hr = integerInRange(v, std::numeric_limits<int>::min(), std::numeric_limits<uint>::max(), &n)))
            return hr;
        // Going through long long keeps a negative number defined and wraps it: -1 becomes
        // 0xFFFFFFFF, which the high-byte test then rejects. Red sits in the lowest byte, so
        // 0x00804020 is red 32, green 64, blue 128.
        const auto c = static_cast<DWORD>(static_cast<long long>(n));
        // The high byte marks system colours, which have no meaning here.
        if (c & 0xFF000000u)
            return DISP_E_TYPEMISMATCH;
        *out = QVariant(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        return S_OK;
    }
    case TypeInfo::DateTime: {
        if (v.vt != VT_DATE)
            return DISP_E_TYPEMISMATCH;
        QDateTime dt;
        if (!fromDate(v.date, &dt))
            return DISP_E_OVERFLOW;
        *out = QVariant(dt);
        return S_OK;
    }
    case TypeInfo::Object: {
        // VT_EMPTY and a null interface both mean "no object" and succeed with a null pointer, so
        // the called method can receive null.
        if (v.vt == VT_EMPTY || ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && !v.punkVal)) {
            *out = QVariant::fromValue(static_cast<QObject*>(nullptr));
            return S_OK;
        }
        if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN)
            return DISP_E_TYPEMISMATCH;
        QObject* object = QAxFactory::objectOf(v.punkVal);
        // The class test guards the meta-call, which receives a bare pointer and cannot check that
        // it is of the declared class.
        if (!object || !object->metaObject()->inherits(t.objectClass))
            return DISP_E_TYPEMISMATCH;
        *out = QVariant::fromValue(object);
        return S_OK;
    }
    case TypeInfo::Variant:
        break;
    }

    // A QVariant takes the natural Qt value of the VARIANT.
    if (v.vt & VT_ARRAY) {
        SAFEARRAY* sa = nullptr;
        // The element type is tried in turn by probing with oneDimArray. For strings and bytes the
        // work is handed back to this function with a fixed kind, so a QVariant gets the same
        // value as a typed parameter would.
        TypeInfo element;
        if (SUCCEEDED(oneDimArray(v, VT_BSTR, &sa))) {
            element.kind = TypeInfo::StringList;
            return fromVariant(factory, v, element, out);
        }
        if (SUCCEEDED(oneDimArray(v, VT_UI1, &sa))) {
            element.kind = TypeInfo::ByteArray;
            return fromVariant(factory, v, element, out);
        }
        if (SUCCEEDED(oneDimArray(v, VT_VARIANT, &sa))) {
            QVariantList list;
            if (sa) {
                const auto* data = static_cast<const VARIANT*>(sa->pvData);
                for (ULONG i = 0; i < sa->rgsabound[0].cElements; ++i) {
                    QVariant item;
                    TypeInfo any;
                    any.kind = TypeInfo::Variant;
                    // Items may be arrays themselves, which the recursion turns into nested lists.
                    // One item that does not convert fails the whole array, and `*out` is left
                    // untouched.
                    if (FAILED(hr = fromVariant(factory, data[i], any, &item)))
                        return hr;
                    list << item;
                }
            }
            *out = list;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        *out = QVariant();
        return S_OK;
    case VT_BOOL:
        *out = QVariant(v.boolVal != VARIANT_FALSE);
        return S_OK;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
        // These types all fit into int, so no range check is needed and the result of integerOf
        // can be ignored.
        integerOf(v, &n);
        *out = QVariant(static_cast<int>(n));
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        *out = QVariant(static_cast<uint>(v.ulVal));
        return S_OK;
    case VT_I8:
        *out = QVariant(static_cast<qlonglong>(v.llVal));
        return S_OK;
    case VT_UI8:
        *out = QVariant(static_cast<qulonglong>(v.ullVal));
        return S_OK;
    case VT_R4:
        *out = QVariant(static_cast<double>(v.fltVal));
        return S_OK;
    case VT_R8:
        *out = QVariant(v.dblVal);
        return S_OK;
    case VT_BSTR:
        *out = QVariant(fromBstr(v.bstrVal));
        return S_OK;
    case VT_DATE: {
        QDateTime dt;
        if (!fromDate(v.date, &dt))
            return DISP_E_OVERFLOW;
        *out = QVariant(dt);
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // A null interface becomes an invalid QVariant, but a non-null one that objectOf cannot
        // resolve is an error and does not silently turn into "nothing".
        QObject* object = v.punkVal ? QAxFactory::objectOf(v.punkVal) : nullptr;
        if (v.punkVal && !object)
            return DISP_E_TYPEMISMATCH;
        if (!object) {
            *out = QVariant();
            return S_OK;
        }
        // As the pointer type of its class when that is registered, so qvariant_cast finds it.
        const int type = QMetaType::type(QByteArray(object->metaObject()->className()) + '*');
        *out = type != QMetaType::UnknownType ? QVariant(type, &object) : QVariant::fromValue(object);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT toVariant(QAxFactory& factory, const QVariant& in, const TypeInfo& t, VARIANT* out, bool transfer)
{
    // `out` is treated as uninitialised: its old content is not released, so a caller reusing a
    // VARIANT must clear it first.
    VariantInit(out);
    switch (t.kind) {
    case TypeInfo::Void:
        return S_OK;
    case TypeInfo::Bool:
        out->vt = VT_BOOL;
        out->boolVal = in.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case TypeInfo::Int:
    case TypeInfo::Enum:
        out->vt = VT_I4;
        out->lVal = in.toInt();
        return S_OK;
    case TypeInfo::UInt:
        out->vt = VT_UI4;
        out->ulVal = in.toUInt();
        return S_OK;
    case TypeInfo::LongLong:
        out->vt = VT_I8;
        out->llVal = in.toLongLong();
        return S_OK;
    case TypeInfo::ULongLong:
        out->vt = VT_UI8;
        out->ullVal = in.toULongLong();
        return S_OK;
    case TypeInfo::Double:
        out->vt = VT_R8;
        out->dblVal = in.toDouble();
        return S_OK;
    case TypeInfo::String:
        out->vt = VT_BSTR;
        out->bstrVal = toBstr(in.toString());
        return S_OK;
    case TypeInfo::StringList:
        out->vt = VT_ARRAY | VT_BSTR;
        out->parray = bstrArray(in.toStringList());
        return out->parray ? S_OK : E_OUTOFMEMORY;
    case TypeInfo::ByteArray: {
        const QByteArray bytes = in.toByteArray();
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        if (!sa)
            return E_OUTOFMEMORY;
        if (!bytes.isEmpty())
            std::memcpy(sa->pvData, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = sa;
        return S_OK;
    }
    case TypeInfo::Color: {
        const QColor c = in.value<QColor>();
        out->vt = VT_UI4;
        // Packs the bytes in the order fromVariant reads them: red 32, green 64, blue 128 gives
        // 0x00804020. Alpha is dropped, and an invalid colour becomes 0, the same as black.
        out->ulVal = c.isValid() ? DWORD(c.red()) | DWORD(c.green()) << 8 | DWORD(c.blue()) << 16 : 0;
        return S_OK;
    }
    case TypeInfo::DateTime:
        out->vt = VT_DATE;
        out->date = toDate(in.toDateTime());
        return S_OK;
    case TypeInfo::Object: {
        QObject* object = qvariant_cast<QObject*>(in);
        out->vt = VT_DISPATCH;
        // Ownership is never handed over for a declared object type, whatever `transfer` says;
        // that flag matters only for objects inside a QVariant.
        out->pdispVal = object ? factory.wrap(object, false) : nullptr;
        return object && !out->pdispVal ? DISP_E_TYPEMISMATCH : S_OK;
    }
    case TypeInfo::Variant:
        break;
    }

    const int type = in.userType();
    // The switch picks the fixed kind that suits the stored type, and the final call converts with
    // it. That call cannot come back here, because natural is never left as Variant.
    TypeInfo natural;
    switch (type) {
    case QMetaType::UnknownType:
        return S_OK; // VT_EMPTY
    case QMetaType::Bool:
        natural.kind = TypeInfo::Bool;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        natural.kind = TypeInfo::Int;
        break;
    case QMetaType::UInt:
        natural.kind = TypeInfo::UInt;
        break;
    case QMetaType::LongLong:
    case QMetaType::Long:
        natural.kind = TypeInfo::LongLong;
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        natural.kind = TypeInfo::ULongLong;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        natural.kind = TypeInfo::Double;
        break;
    case QMetaType::QString:
        natural.kind = TypeInfo::String;
        break;
    case QMetaType::QStringList:
        natural.kind = TypeInfo::StringList;
        break;
    case QMetaType::QByteArray:
        natural.kind = TypeInfo::ByteArray;
        break;
    case QMetaType::QColor:
        natural.kind = TypeInfo::Color;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        natural.kind = TypeInfo::DateTime;
        break;
    // Each item is converted in place into the array's own VARIANT, with the item's type chosen
    // separately, so mixed and nested lists work.
    case QMetaType::QVariantList: {
        const QVariantList list = in.toList();
        SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.size()));
        if (!sa)
            return E_OUTOFMEMORY;
        TypeInfo any;
        any.kind = TypeInfo::Variant;
        for (int i = 0; i < list.size(); ++i) {
            const HRESULT hr = toVariant(factory, list[i], any, static_cast<VARIANT*>(sa->pvData) + i, transfer);
            if (FAILED(hr)) {
                // Destroying the array also clears the items converted so far, releasing their
                // strings and interfaces.
                SafeArrayDestroy(sa);
                return hr;
            }
        }
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = sa;
        return S_OK;
    }
    default:
        if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject) {
            QObject* object = *static_cast<QObject* const*>(in.constData());
            out->vt = VT_DISPATCH;
            if (!object)
                return S_OK;
            // An object with a parent stays with that parent even when `transfer` is set, since
            // the parent will delete it; handing it over as well would give it two owners.
            out->pdispVal = factory.wrap(object, transfer && !object->parent());
            return out->pdispVal ? S_OK : DISP_E_TYPEMISMATCH;
        }
        if (QMetaType::typeFlags(type) & QMetaType::IsEnumeration) {
            natural.kind = TypeInfo::Int;
            break;
        }
        return DISP_E_TYPEMISMATCH;
    }
    return toVariant(factory, in, natural, out, transfer);
}

HRESULT writeByRef(QAxFactory& factory, VARIANT& target, const TypeInfo& type, const QVariant& value)
{
    if (!(target.vt & VT_BYREF) || !target.byref)
        return DISP_E_TYPEMISMATCH;
    // toVariant is asked for the plain value; the reference belongs to the target and is handled
    // here.
    TypeInfo plain = type;
    plain.byRef = false;
    VARIANT converted;
    HRESULT hr = toVariant(factory, value, plain, &converted, false);
    if (FAILED(hr))
        return hr;
    const VARTYPE base = target.vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        // The old content is released first, then the converted value is moved in. `converted` is
        // not cleared afterwards, as its string, array or interface now belongs to the target.
        VariantClear(target.pvarVal);
        *target.pvarVal = converted;
        return S_OK;
    }
    // No coercion is done: an int converts to VT_I4, so a target of VT_I2 or VT_INT is refused.
    // The unused result has to be cleared here or its resources would leak.
    if (base != converted.vt) {
        VariantClear(&converted);
        return DISP_E_TYPEMISMATCH;
    }
    switch (base) {
    case VT_BSTR:
        // The caller's old string is freed before the pointer is replaced; the interface and array
        // cases release their old value in the same way.
        SysFreeString(*target.pbstrVal);
        *target.pbstrVal = converted.bstrVal;
        return S_OK;
    case VT_DISPATCH:
        if (*target.ppdispVal)
            (*target.ppdispVal)->Release();
        *target.ppdispVal = converted.pdispVal;
        return S_OK;
    case VT_BOOL:
        *target.pboolVal = converted.boolVal;
        return S_OK;
    // Signed and unsigned share a branch because only the bits are copied; below, doubles and
    // dates likewise pass through the 64-bit integer member.
    case VT_I4:
    case VT_UI4:
        *target.plVal = converted.lVal;
        return S_OK;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        *target.pllVal = converted.llVal;
        return S_OK;
    default:
        // Arrays cannot be a case label because the flag is combined with an element type. The
        // earlier comparison has already shown that the element types agree.
        if (base & VT_ARRAY) {
            SafeArrayDestroy(*target.pparray);
            *target.pparray = converted.parray;
            return S_OK;
        }
        VariantClear(&converted);
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace axserver
