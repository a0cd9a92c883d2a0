#pragma once

// Model formats as the shell and the embeddable control number them.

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

// The formats files are converted from and to; 0 is the native model format.
enum EConvertedFormats : int {
    CF_Native = 0,
    CF_ACIS = 1,
    CF_IGES = 2,
    CF_JT = 3,
    CF_Parasolid = 4,
    CF_STEP = 5,
    CF_STL = 6,
    CF_VRML = 7,
};

} // namespace ZynViewer

// Whether the file name has an extension of the format (case-insensitive).
[[nodiscard]] bool FileExtension(const wchar_t* fileName, ZynViewer::EConvertedFormats format);
