#pragma once

// Model formats as the shell and the embeddable control number them, the file-dialog filters
// and the product texts.

#include <QString>
#include <QStringList>

namespace ZynViewer {

// The formats of a model given in memory.
enum EModelExchangeFormat : int {
    MEF_ACIS = 0,
    MEF_IGES = 1,
    MEF_JT = 2,
    MEF_Parasolid = 3,
    MEF_STEP = 4,
    MEF_STL = 5,
    MEF_VRML = 6,
    MEF_Native = 7,
};

// The model-file extensions by number; 0 is the native model format.
enum EConvertedFormats : int {
    CF_Native = 0, // ".zyn"
    CF_SAT = 1,
    CF_SAB = 2,
    CF_IGS = 3,
    CF_IGES = 4,
    CF_X_T = 5,
    CF_X_B = 6,
    CF_STP = 7,
    CF_STEP = 8,
    CF_STL = 9,
    CF_WRL = 10,
    CF_JT = 11,
};

class ConvertedFormatUtil
{
public:
    ConvertedFormatUtil& operator=(const ConvertedFormatUtil&) = default;
    ConvertedFormatUtil& operator=(ConvertedFormatUtil&&) = default;

    // ".stp", or "*.stp" with the star; empty for a value outside the table.
    [[nodiscard]] static QString GetExtention(EConvertedFormats format, bool withStar);
    // Whether the kernel layer reads and writes the format here: the native format, IGES, STEP,
    // STL and VRML. ACIS, Parasolid and JT keep their values but are offered nowhere.
    [[nodiscard]] static bool IsSupported(EConvertedFormats format);
    // The format a file name's extension names (any case), or -1 for none.
    [[nodiscard]] static int FormatOfName(const QString& fileName);
    // For a name in a format that cannot be read or written here, the format's display name
    // ("ACIS", "Parasolid", "JT"); else empty.
    [[nodiscard]] static QString UnsupportedFormatName(const QString& fileName);
    // The extension a save filter entry writes (".step" for the STEP entry), or empty.
    [[nodiscard]] static QString ExtensionOfFilter(const QString& filterEntry);
    // The open dialog's filters: the native one alone, or the "all" entry and every named format.
    [[nodiscard]] static QStringList GetOpenFormatFilter(bool allFormats);
    // The save dialog's filter text: the native entry alone, or every named format joined by ";;".
    [[nodiscard]] static QString GetSaveExtInfo(bool allFormats);
};

[[nodiscard]] QString GetProductName();
[[nodiscard]] QString GetNumberVersion();
// The edition text, with " (<version>) <word size>" when withNumber is true.
[[nodiscard]] QString GetNumberVersionBits(bool unused, bool withNumber);
[[nodiscard]] QString GetCopyrightStr();
// The name, a blank and the product name.
[[nodiscard]] QString GetDialogName(const QString& name);

} // namespace ZynViewer

// Whether the text after the last dot of the name, dot included, is the format's extension as
// it is or in capitals. False for a null name.
[[nodiscard]] bool FileExtension(const wchar_t* fileName, ZynViewer::EConvertedFormats format);
