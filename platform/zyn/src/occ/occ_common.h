// Shared helpers for the OpenCASCADE-backed part of the layer (private).
#pragma once

#include "zyn/codes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class gp_Trsf;
class Poly_Triangulation;

namespace zyn::detail {

// Sets OCCT up once per process for any use: messenger printers and the error handler.
void EnsureInit();
// EnsureInit, then what reading and writing exchange files needs once per process: the
// controllers (process-wide registries, set up before any thread reads them) and the units.
// Meshing does without, and the controllers take milliseconds to register.
void EnsureExchangeInit();

// Our logging sink for OCCT messages and our own diagnostics: standard error, quiet by default.
void Log(int level, const std::string& text);
void SetLogLevel(int level); // messages of this level and above are printed; default: none
int LogLevel();

// Colour packed as red + 256*green + 65536*blue, components in [0, 1].
std::uint32_t PackColor(double r, double g, double b);
void UnpackColor(std::uint32_t rgb, double& r, double& g, double& b);

// Row-vector matrix (16 doubles, translation in elements 12..14) <-> gp_Trsf.
void TrsfToRows(const gp_Trsf& t, double m[16]);
bool RowsToTrsf(const double m[16], gp_Trsf& t); // false when not a rigid motion (+ uniform scale)

// Appends a face triangulation's nodes, moved by `trsf`, as x, y, z floats.
void AppendFaceNodes(const Poly_Triangulation& tri, const gp_Trsf& trsf, std::vector<float>& xyz);
// Appends its triangles as 0-based node indices, turned round for a reversed face; a triangle
// naming a node the triangulation lacks is dropped.
void AppendFaceTriangles(const Poly_Triangulation& tri, bool reversed, std::vector<std::uint32_t>& out);

// Plain progress hooks, any of which may be empty.
struct ProgressHooks {
    std::function<void(MbeProgBarId_Converters stage, int range)> stage;
    std::function<void(int count)> advance;
    std::function<bool()> cancel;

    void Stage(MbeProgBarId_Converters id, int range) const
    {
        if (stage)
            stage(id, range);
    }
    void Advance(int n) const
    {
        if (advance && n > 0)
            advance(n);
    }
    bool Cancelled() const { return cancel && cancel(); }
};

} // namespace zyn::detail
