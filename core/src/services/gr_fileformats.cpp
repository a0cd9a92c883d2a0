/*
 * Translates between format values, file extensions and dialog filter texts, using two static
 * tables keyed by format value. The extension table lists single extensions, while the name table
 * holds one entry per family, so .igs and .iges share a filter. Open and save filters are built
 * from the named formats that IsSupported accepts. ExtensionOfFilter rebuilds those same entry
 * texts to find which one the user chose, so both directions must go through filterEntry.
 */
#include "services/gr_fileformats.h"

#include <QCoreApplication>

#include <map>
#include <utility>
#include <vector>

namespace {

const std::map<int, QString>& extensionTable()
{
    static const std::map<int, QString> table{
        {ZynViewer::CF_Native, QStringLiteral(".zyn")}, {ZynViewer::CF_SAT, QStringLiteral(".sat")},
        {ZynViewer::CF_SAB, QStringLiteral(".sab")},    {ZynViewer::CF_IGS, QStringLiteral(".igs")},
        {ZynViewer::CF_IGES, QStringLiteral(".iges")},  {ZynViewer::CF_X_T, QStringLiteral(".x_t")},
        {ZynViewer::CF_X_B, QStringLiteral(".x_b")},    {ZynViewer::CF_STP, QStringLiteral(".stp")},
        {ZynViewer::CF_STEP, QStringLiteral(".step")},  {ZynViewer::CF_STL, QStringLiteral(".stl")},
        {ZynViewer::CF_WRL, QStringLiteral(".wrl")},    {ZynViewer::CF_JT, QStringLiteral(".jt")},
    };
    return table;
}

// Translated once, when first used.
const std::map<int, QString>& nameTable()
{
    // SAB, IGS, X_B and STP have no name here, which keeps them from getting a filter entry of
    // their own. A format added here and accepted by IsSupported shows up in the dialogs, and it
    // also needs a case in patternText, or its pattern stays empty.
    static const std::map<int, QString> table{
        {ZynViewer::CF_Native, QCoreApplication::translate("QObject", "Zyn File Format")},
        {ZynViewer::CF_SAT, QCoreApplication::translate("QObject", "ACIS File Format")},
        {ZynViewer::CF_IGES, QCoreApplication::translate("QObject", "IGES File Format")},
        {ZynViewer::CF_X_T, QCoreApplication::translate("QObject", "PARASOLID File Format")},
        {ZynViewer::CF_STEP, QCoreApplication::translate("QObject", "STEP File Format")},
        {ZynViewer::CF_STL, QCoreApplication::translate("QObject", "STL File Format")},
        {ZynViewer::CF_WRL, QCoreApplication::translate("QObject", "VRML File Format")},
        {ZynViewer::CF_JT, QCoreApplication::translate("QObject", "JT File Format")},
    };
    return table;
}

QString extensionOf(int format)
{
    const auto found = extensionTable().find(format);
    return found == extensionTable().end() ? QString() : found->second;
}

// The format's extensions with a star in lower case, then in upper case.
QString patternText(int format)
{
    QStringList extensions;
    // Either member of a pair gives the patterns of both, so CF_IGS and CF_IGES yield the same
    // text.
    switch (format) {
    case ZynViewer::CF_Native:
    case ZynViewer::CF_SAT:
    case ZynViewer::CF_STL:
    case ZynViewer::CF_WRL:
    case ZynViewer::CF_JT:
        extensions << extensionOf(format);
        break;
    case ZynViewer::CF_IGS:
    case ZynViewer::CF_IGES:
        extensions << extensionOf(ZynViewer::CF_IGS) << extensionOf(ZynViewer::CF_IGES);
        break;
    case ZynViewer::CF_X_T:
    case ZynViewer::CF_X_B:
        extensions << extensionOf(ZynViewer::CF_X_T) << extensionOf(ZynViewer::CF_X_B);
        break;
    case ZynViewer::CF_STP:
    case ZynViewer::CF_STEP:
        extensions << extensionOf(ZynViewer::CF_STP) << extensionOf(ZynViewer::CF_STEP);
        break;
    default:
        return QString();
    }
    // All lower-case patterns come first, then the capitals: CF_STEP gives "*.stp *.step *.STP
    // *.STEP".
    QStringList parts;
    for (const QString& extension : qAsConst(extensions))
        parts << QLatin1Char('*') + extension;
    for (const QString& extension : qAsConst(extensions))
        parts << QLatin1Char('*') + extension.toUpper();
    return parts.join(QLatin1Char(' '));
}

// The named formats that the filters offer, in value order.
std::vector<std::pair<int, QString>> offeredFormats()
{
    // The map iterates by key, so the result is native, IGES, STEP, STL and VRML, in that order;
    // the ACIS, Parasolid and JT names are dropped by IsSupported.
    std::vector<std::pair<int, QString>> offered;
    for (const auto& [format, name] : nameTable())
        if (ZynViewer::ConvertedFormatUtil::IsSupported(static_cast<ZynViewer::EConvertedFormats>(format)))
            offered.emplace_back(format, name);
    return offered;
}

QString filterEntry(int format, const QString& name)
{
    return name + QStringLiteral(" (") + patternText(format) + QLatin1Char(')');
}

} // namespace

namespace ZynViewer {

QString ConvertedFormatUtil::GetExtention(EConvertedFormats format, bool withStar)
{
    const QString extension = extensionOf(format);
    // An unknown format stays empty even when the star is asked for, so a caller never gets a bare
    // "*".
    if (extension.isEmpty() || !withStar)
        return extension;
    return QLatin1Char('*') + extension;
}

bool ConvertedFormatUtil::IsSupported(EConvertedFormats format)
{
    switch (format) {
    case CF_Native:
    case CF_IGS:
    case CF_IGES:
    case CF_STP:
    case CF_STEP:
    case CF_STL:
    case CF_WRL:
        return true;
    default:
        return false;
    }
}

int ConvertedFormatUtil::FormatOfName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A slash after the last dot means the dot belongs to a folder: "v1.2/model" has no extension
    // and gives -1.
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return -1;
    // The table holds lower-case extensions with their dot, so "part.STEP" is looked up as ".step"
    // and gives 8.
    const QString extension = fileName.mid(dot).toLower();
    for (const auto& [format, known] : extensionTable())
        if (known == extension)
            return format;
    return -1;
}

QString ConvertedFormatUtil::UnsupportedFormatName(const QString& fileName)
{
    // Supported formats and the -1 of an unknown extension both fall to the default, so an empty
    // result does not mean that the file can be read.
    switch (FormatOfName(fileName)) {
    case CF_SAT:
    case CF_SAB:
        return QStringLiteral("ACIS");
    case CF_X_T:
    case CF_X_B:
        return QStringLiteral("Parasolid");
    case CF_JT:
        return QStringLiteral("JT");
    default:
        return QString();
    }
}

QString ConvertedFormatUtil::ExtensionOfFilter(const QString& filterEntry)
{
    // The match is on the whole entry text, translated name included. The "All Supported Formats"
    // entry is not among those compared and gives an empty string. The leading :: reaches the
    // helper function, which the parameter of the same name hides.
    for (const auto& [format, name] : offeredFormats())
        if (filterEntry == ::filterEntry(format, name))
            return extensionOf(format);
    return QString();
}

QStringList ConvertedFormatUtil::GetOpenFormatFilter(bool allFormats)
{
    const auto& names = nameTable();
    if (!allFormats)
        return {filterEntry(CF_Native, names.at(CF_Native))};
    QString all = QCoreApplication::translate("QObject", "All Supported Formats") + QLatin1Char('(');
    QStringList entries;
    for (const auto& [format, name] : offeredFormats()) {
        all += patternText(format) + QLatin1Char(' ');
        entries << filterEntry(format, name);
    }
    // Each pattern was added with a blank after it; trimming removes the last one before the
    // bracket closes.
    all = all.trimmed() + QLatin1Char(')');
    entries.prepend(all);
    return entries;
}

QString ConvertedFormatUtil::GetSaveExtInfo(bool allFormats)
{
    const auto& names = nameTable();
    if (!allFormats)
        return filterEntry(CF_Native, names.at(CF_Native));
    QString text;
    for (const auto& [format, name] : offeredFormats())
        text += filterEntry(format, name) + QStringLiteral(";;");
    // Drops the ";;" left after the last entry. The native format is both named and supported, so
    // there is at least one entry to cut from.
    text.chop(2);
    return text;
}

QString GetProductName()
{
    return QStringLiteral("ZynViewer");
}

QString GetNumberVersion()
{
    return QStringLiteral("2.0.470");
}

QString GetNumberVersionBits(bool, bool withNumber)
{
    QString text = QStringLiteral("Free Edition");
    // With the number, a 64-bit build reads "Free Edition (2.0.470) 64-bit"; the word size is that
    // of this process, taken from its pointer size.
    if (withNumber) {
        text += QStringLiteral(" (") + GetNumberVersion() + QStringLiteral(") ")
            + (sizeof(void*) == 8 ? QStringLiteral("64-bit") : QStringLiteral("32-bit"));
    }
    return text;
}

QString GetCopyrightStr()
{
    return QStringLiteral("Copyright (C) 2026 Orvane. All rights reserved.");
}

QString GetDialogName(const QString& name)
{
    return name + QLatin1Char(' ') + GetProductName();
}

} // namespace ZynViewer

bool FileExtension(const wchar_t* fileName, ZynViewer::EConvertedFormats format)
{
    if (!fileName)
        return false;
    const QString extension = extensionOf(format);
    if (extension.isEmpty())
        return false;
    const QString name = QString::fromWCharArray(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    // Stricter than FormatOfName: for CF_STP both ".stp" and ".STP" match, but ".Stp" does not,
    // and neither does the sibling ".step".
    return suffix == extension || suffix == extension.toUpper();
}
