/*
 * Pins the exact texts offered to file dialogs and shown as product information, and the rule that
 * matches a file name to a format. Some formats are given as bare numbers, so a change in the
 * enum's numbering shows up here. Numbers outside the known formats have to give empty texts or no
 * match.
 */
#include "shell/gr_fileformats.h"

#include <gtest/gtest.h>

using namespace ZynViewer;

TEST(ConvertedFormatUtil, Extensions)
{
    // With true the extension comes as a wildcard pattern, with false as the bare suffix with its
    // dot.
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(EConvertedFormats(7), true), QStringLiteral("*.stp"));
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(EConvertedFormats(2), false), QStringLiteral(".sab"));
    EXPECT_EQ(ConvertedFormatUtil::GetExtention(CF_Native, false), QStringLiteral(".zyn"));
    EXPECT_TRUE(ConvertedFormatUtil::GetExtention(EConvertedFormats(12), true).isEmpty());
    EXPECT_TRUE(ConvertedFormatUtil::GetExtention(EConvertedFormats(-1), false).isEmpty());
}

TEST(ConvertedFormatUtil, FiltersByteForByte)
{
    EXPECT_EQ(ConvertedFormatUtil::GetOpenFormatFilter(false), QStringList{"Zyn File Format (*.zyn *.ZYN)"});
    // The first entry joins the patterns of the single formats that follow it.
    EXPECT_EQ(ConvertedFormatUtil::GetOpenFormatFilter(true),
              (QStringList{"All Supported Formats(*.zyn *.ZYN *.sat *.SAT *.igs *.iges *.IGS *.IGES *.x_t *.x_b *.X_T "
                           "*.X_B *.stp *.step *.STP *.STEP *.stl *.STL *.wrl *.WRL *.jt *.JT)",
                           "Zyn File Format (*.zyn *.ZYN)", "ACIS File Format (*.sat *.SAT)",
                           "IGES File Format (*.igs *.iges *.IGS *.IGES)",
                           "PARASOLID File Format (*.x_t *.x_b *.X_T *.X_B)",
                           "STEP File Format (*.stp *.step *.STP *.STEP)", "STL File Format (*.stl *.STL)",
                           "VRML File Format (*.wrl *.WRL)", "JT File Format (*.jt *.JT)"}));
    EXPECT_EQ(ConvertedFormatUtil::GetSaveExtInfo(false), QStringLiteral("Zyn File Format (*.zyn *.ZYN)"));
    // The save text lists the same single formats, separated by ";;" as Qt's file dialogs expect,
    // but without the entry that covers them all.
    EXPECT_EQ(ConvertedFormatUtil::GetSaveExtInfo(true),
              QStringLiteral("Zyn File Format (*.zyn *.ZYN);;ACIS File Format (*.sat *.SAT);;IGES File Format (*.igs "
                             "*.iges *.IGS *.IGES);;PARASOLID File Format (*.x_t *.x_b *.X_T *.X_B);;STEP File Format "
                             "(*.stp *.step *.STP *.STEP);;STL File Format (*.stl *.STL);;VRML File Format (*.wrl "
                             "*.WRL);;JT File Format (*.jt *.JT)"));
    // The format has an extension, as checked above, yet no open filter offers it.
    EXPECT_FALSE(ConvertedFormatUtil::GetOpenFormatFilter(true).join('\n').contains(QStringLiteral("sab")));
}

TEST(FileExtension, ComparesTheTextAfterTheLastDot)
{
    struct Row {
        const wchar_t* name;
        EConvertedFormats format;
        bool expected;
    };
    // Only all lower or all upper case counts, so "Zyn" fails. In "/models.zyn/part" the last dot
    // belongs to the folder and the text after it is "zyn/part". "step" and "stp" are separate
    // formats, and neither accepts the other's spelling.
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
    const QString edition = GetNumberVersionBits(false, false);
    EXPECT_FALSE(edition.isEmpty());
    // The edition text itself is left open; what is fixed is how the version and the pointer width
    // are added to it.
    EXPECT_EQ(GetNumberVersionBits(true, true),
              edition + QStringLiteral(" (2.0.470) ") + QLatin1String(sizeof(void*) == 8 ? "64-bit" : "32-bit"));
    // An empty name still leaves the separating space in front of the product name.
    EXPECT_EQ(GetDialogName(QString()), QLatin1Char(' ') + GetProductName());
    EXPECT_EQ(GetDialogName(QStringLiteral("About")), QStringLiteral("About ") + GetProductName());
    EXPECT_FALSE(GetCopyrightStr().isEmpty());
}
