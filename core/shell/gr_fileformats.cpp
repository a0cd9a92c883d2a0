/*
 * Tells whether a file name fits a model format by comparing its suffix with a fixed list for that
 * format; the file itself is not opened.
 */
#include "shell/gr_fileformats.h"

#include <QFileInfo>
#include <QString>

namespace {

QStringList extensionsOf(ZynViewer::EConvertedFormats format)
{
    switch (format) {
    case ZynViewer::CF_Native:
        return {QStringLiteral("zyn")};
    case ZynViewer::CF_ACIS:
        return {QStringLiteral("sat"), QStringLiteral("sab")};
    case ZynViewer::CF_IGES:
        return {QStringLiteral("igs"), QStringLiteral("iges")};
    case ZynViewer::CF_JT:
        return {QStringLiteral("jt")};
    case ZynViewer::CF_Parasolid:
        return {QStringLiteral("x_t"), QStringLiteral("x_b")};
    case ZynViewer::CF_STEP:
        return {QStringLiteral("stp"), QStringLiteral("step")};
    case ZynViewer::CF_STL:
        return {QStringLiteral("stl")};
    case ZynViewer::CF_VRML:
        return {QStringLiteral("wrl")};
    }
    // Reached for a number outside the enumeration; the empty list matches no file name.
    return {};
}

} // namespace

bool FileExtension(const wchar_t* fileName, ZynViewer::EConvertedFormats format)
{
    if (!fileName)
        return false;
    // suffix() is the part after the last dot: "part.v2.STEP" gives "STEP", which matches "step".
    // A name without a dot gives an empty suffix, which no list holds.
    const QString suffix = QFileInfo(QString::fromWCharArray(fileName)).suffix();
    return extensionsOf(format).contains(suffix, Qt::CaseInsensitive);
}
