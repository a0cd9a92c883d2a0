#pragma once

// Number text and text frames shared by the annotations (dimensions, labels, value axes).
// Internal to lyrix and its tests.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <zyn/matrix.h>

namespace LYR {

class RenderState;

// 'f' fixed and 'e' scientific with `precision` digits, 'g' the stream's default (precision
// ignored); any other kind gives "". Always the C locale, whatever the process's.
LYR_API String FormatNumber(double value, char kind, int precision);

// A text frame parallel to the screen: the inverse of the model-view rotation.
LYR_API MbMatrix3D ScreenFacingMatrix(const RenderState& state);
// The frame's x row flipped so that it runs left to right on screen (bottom to top when it runs
// straight up or down), its y row flipped so that the text is never mirrored; z = y × x; no
// translation.
LYR_API MbMatrix3D ReadableMatrix(const RenderState& state, const MbMatrix3D& matrix);

} // namespace LYR
