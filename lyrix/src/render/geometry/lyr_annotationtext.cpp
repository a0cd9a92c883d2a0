#include "render/geometry/lyr_annotationtext_p.h"

#include "rendering/lyr_renderstate.h"

#include <zyn/placement.h>
#include <zyn/values3d.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace LYR {

String FormatNumber(double value, char kind, int precision)
{
    std::ostringstream stream;
    // The host may have set a locale with a decimal comma; the text is always the C locale's.
    stream.imbue(std::locale::classic());
    switch (kind) {
    case 'e':
        stream.setf(std::ios::scientific, std::ios::floatfield);
        stream.precision(precision);
        break;
    case 'f':
        stream.setf(std::ios::fixed, std::ios::floatfield);
        stream.precision(precision);
        break;
    case 'g':
        break;
    default:
        return String();
    }
    stream << value;
    const std::string text = stream.str();
    return String(text.c_str(), static_cast<unsigned>(text.size()));
}

MbMatrix3D ScreenFacingMatrix(const RenderState& state)
{
    const MbMatrix3D& view = state.GetModelViewMatrix();
    MbVector3D x(1.0, 0.0, 0.0);
    MbVector3D y(0.0, 1.0, 0.0);
    x.Transform(view);
    y.Transform(view);
    // World to local: the inverse of the view's rotation, so that the text's axes land on the
    // screen's.
    return MbPlacement3D(x, y, MbCartPoint3D()).GetMatrixInto();
}

MbMatrix3D ReadableMatrix(const RenderState& state, const MbMatrix3D& matrix)
{
    const MbMatrix3D& view = state.GetModelViewMatrix();
    const MbVector3D x = matrix.GetRow(0);
    const MbVector3D y = matrix.GetRow(1);
    MbVector3D xView = x;
    MbVector3D yView = y;
    xView.Transform(view);
    yView.Transform(view);
    // Left to right; a line running straight up or down reads bottom to top.
    const double screenScale = std::max(std::fabs(xView.x) + std::fabs(xView.y), 1e-300);
    const bool steep = std::fabs(xView.x) <= 1e-9 * screenScale;
    const bool keepX = steep ? xView.y > 0.0 : xView.x > 0.0;
    const MbVector3D newX = keepX ? x : -x;
    const MbVector3D newXView = keepX ? xView : -xView;
    // Never mirrored: y turns so that the pair is right-handed on screen. A frame seen edge-on
    // has no handedness there and keeps y pointing up.
    const double turn = newXView.x * yView.y - newXView.y * yView.x;
    const double size = newXView.Length() * yView.Length();
    const bool keepY = std::fabs(turn) > 1e-9 * size ? turn > 0.0 : yView.y > 0.0;
    const MbVector3D newY = keepY ? y : -y;
    MbVector3D z = newY | newX;
    z.Normalize();
    MbMatrix3D result;
    result.SetRow(0, newX);
    result.SetRow(1, newY);
    result.SetRow(2, z);
    return result;
}

} // namespace LYR
