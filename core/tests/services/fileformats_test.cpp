/*
 * Checks the mapping between format numbers, file name endings and dialog filters, and the product
 * texts built around the version. ConvertedFormatUtil leads from a number to an extension, from a
 * file name to a number, and from a chosen filter line back to the extension for saving.
 * Recognising a format and offering it are separate: some names resolve to a number and are still
 * reported as unsupported. Filter strings are compared whole, so a change in their order or
 * spacing fails here.
 */
#include "services/gr_fileformats.h"

#include <gtest/gtest.h>

using namespace ZynViewer;

TEST(ConvertedFormatUtil, Extensions)
{
    // The flag selects the wildcard form, "*.stp" against ".sab". Plain numbers tie each value to
    // its extension, so renumbering the enumerators fails here.
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(EConvertedFormats(7), true), QStringLiteral("*.stp"));
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(EConvertedFormats(2), false), QStringLiteral(".sab"));
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(CF_Native, false), QStringLiteral(".zyn"));
    // Numbers beyond either end of the formats give an empty string.
    EXPECT_TRUE(ConvertedFormatUtil::GetExtention(EConvertedFormats(12), true).isEmpty());
    EXPECT_TRUE(ConvertedFormatUtil::GetExtention(EConvertedFormats(-1), false).isEmpty());
}

// Only what the kernel layer reads and writes is offered: no ACIS, Parasolid or JT.
TEST(ConvertedFormatUtil, FiltersOfferTheSupportedFormatsOnly)
{
    EXPECT_EQ(ConvertedFormatUtil::GetOpenFormatFilter(false), QStringList{"Zyn File Format (*.zyn *.ZYN)"});
    // The full list opens with an entry that gathers the endings of all the entries after it. The
    // save string has no such entry.
    EXPECT_EQ(ConvertedFormatUtil::GetOpenFormatFilter(true),
              (QStringList{"All Supported Formats(*.zyn *.ZYN *.igs *.iges *.IGS *.IGES *.stp *.step *.STP *.STEP "
                           "*.stl *.STL *.wrl *.WRL)",
                           "Zyn File Format (*.zyn *.ZYN)", "IGES File Format (*.igs *.iges *.IGS *.IGES)",
                           "STEP File Format (*.stp *.step *.STP *.STEP)", "STL File Format (*.stl *.STL)",
                           "VRML File Format (*.wrl *.WRL)"}));
    EXPECT_EQ(ConvertedFormatUtil::GetSaveExtInfo(false), QStringLiteral("Zyn File Format (*.zyn *.ZYN)"));
    EXPECT_EQ(ConvertedFormatUtil::GetSaveExtInfo(true),
              QStringLiteral("Zyn File Format (*.zyn *.ZYN);;IGES File Format (*.igs *.iges *.IGS *.IGES);;STEP File "
                             "Format (*.stp *.step *.STP *.STEP);;STL File Format (*.stl *.STL);;VRML File Format "
                             "(*.wrl *.WRL)"));
    // contains() minds the case, so "jt" and "JT" are both looked for.
    for (const char* gone : {"sab", "sat", "x_t", "x_b", "jt", "JT"}) {
        EXPECT_FALSE(ConvertedFormatUtil::GetOpenFormatFilter(true).join('\n').contains(QLatin1String(gone))) << gone;
        EXPECT_FALSE(ConvertedFormatUtil::GetSaveExtInfo(true).contains(QLatin1String(gone))) << gone;
    }
}

TEST(ConvertedFormatUtil, NamesAndFiltersTellTheFormat)
{
    struct Row {
        const char* name;
        int format;
        const char* unsupported;
    };
    // Only the text after the last dot of the file name counts, in any case: "part.Iges" is
    // CF_IGES. In "/m.step/part" the dot belongs to the directory, and "part.step.bak" ends in
    // "bak", so both give -1. The last column is the family name of a format that is recognised
    // but not offered.
    const Row rows[] = {
        {"/m/part.step", CF_STEP, ""}, {"/m/part.STP", CF_STP, ""},   {"part.Iges", CF_IGES, ""},
        {"part.zyn", CF_Native, ""},   {"part.wrl", CF_WRL, ""},     {"part.sat", CF_SAT, "ACIS"},
        {"part.SAB", CF_SAB, "ACIS"},  {"p.x_t", CF_X_T, "Parasolid"}, {"p.X_B", CF_X_B, "Parasolid"},
        {"p.jt", CF_JT, "JT"},         {"part", -1, ""},             {"/m.step/part", -1, ""},
        {"part.step.bak", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConvertedFormatUtil::FormatOfName(QString::fromUtf8(row.name)), row.format);
        EXPECT_EQ(ConvertedFormatUtil::UnsupportedFormatName(QString::fromUtf8(row.name)),
                  QString::fromUtf8(row.unsupported));
    }
    const QStringList entries = ConvertedFormatUtil::GetSaveExtInfo(true).split(QStringLiteral(";;"));
    // The extension is not simply the first pattern of the entry: IGES lists *.igs first but gives
    // ".iges", and STEP gives ".step".
    const QStringList extensions{".zyn", ".iges", ".step", ".stl", ".wrl"};
    // ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(entries.size(), extensions.size());
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(ConvertedFormatUtil::ExtensionOfFilter(entries.at(i)), extensions.at(i)) << qPrintable(entries.at(i));
    EXPECT_TRUE(ConvertedFormatUtil::ExtensionOfFilter(QStringLiteral("ACIS File Format (*.sat *.SAT)")).isEmpty());
}

TEST(FileExtension, ComparesTheTextAfterTheLastDot)
{
    struct Row {
        const wchar_t* name;
        EConvertedFormats format;
        bool expected;
    };
    // Here only all lower or all upper case matches, so "part.Zyn" fails, unlike in FormatOfName.
    // The ending must also be that of the format asked for: "part.step" is not CF_STP. A null name
    // or a number outside the formats gives false.
    const Row rows[] = {
        {L"/models/part.zyn", CF_Native, true},
        {L"/models/PART.ZYN", CF_Native, true},
        {L"/models/part.Zyn", CF_Native, false},
        {L"/models/part.zyn.bak", CF_Native, false},
        {L"/models.zyn/part", CF_Native, false},
        {L"part", CF_Native, false},
        {L"part.stl", CF_STL, true},
        {L"part.STL", CF_STL, true},
        {L"part.Stl", CF_STL, false},
        {L"part.step", CF_STEP, true},
        {L"part.step", CF_STP, false},
        {L".zyn", CF_Native, true},
        {L"part.zyn", EConvertedFormats(12), false},
        {nullptr, CF_Native, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FileExtension(row.name, row.format), row.expected) << (row.name ? QString::fromWCharArray(row.name).toStdString() : "null");
}

TEST(ProductInformation, Texts)
{
    EXPECT_EQ(GetNumberVersion(), QStringLiteral("2.0.470"));
    // The edition text is taken from the function itself, so the check below fixes only what is
    // added to it: the version in brackets and the word size of the build.
    const QString edition = GetNumberVersionBits(false, false);
    EXPECT_FALSE(edition.isEmpty());
    EXPECT_EQ(GetNumberVersionBits(true, true),
              edition + QStringLiteral(" (2.0.470) ") + QLatin1String(sizeof(void*) == 8 ? "64-bit" : "32-bit"));
    // An empty title still leaves the joining blank in front.
    EXPECT_EQ(GetDialogName(QString()), QLatin1Char(' ') + GetProductName());
    EXPECT_EQ(GetDialogName(QStringLiteral("About")), QStringLiteral("About ") + GetProductName());
    EXPECT_FALSE(GetCopyrightStr().isEmpty());
}
