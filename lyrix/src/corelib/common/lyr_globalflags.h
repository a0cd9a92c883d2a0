#pragma once

// The process-wide rendering switches: what the OpenGL implementation can do (probed once, with a
// context current), whether the renderer may use it, and the culling and selection switches that
// drawing code reads every frame. Readers on other threads see the values as they happen to be.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

namespace LYR {

class LYR_API GlobalFlags
{
public:
    GlobalFlags() = delete;

    // Probes the current context's capabilities once; later calls do nothing. Without a current
    // context nothing is probed.
    static void Initialize();

    [[nodiscard]] static bool HasVertexBufferObject();
    [[nodiscard]] static bool HasGlsLanguage();
    [[nodiscard]] static bool HasPointSprites();
    [[nodiscard]] static bool HasFrameBufferObject();
    [[nodiscard]] static bool HasFrameBufferObjectBlit();

    // Stores b AND HasVertexBufferObject(); true until Initialize.
    [[nodiscard]] static bool IsVertexBufferObject();
    static void SetVertexBufferObject(bool b);
    // The request AND HasGlsLanguage().
    [[nodiscard]] static bool IsGlsLanguage();
    static void SetGlsLanguage(bool b);
    // Stores b AND HasGlsLanguage().
    [[nodiscard]] static bool IsSelectionShader();
    static void SetSelectionShader(bool b);
    [[nodiscard]] static bool IsSelectionMode();
    static void SetSelectionMode(bool b);
    [[nodiscard]] static bool IsHideEdges();
    static void SetHideEdges(bool b);
    [[nodiscard]] static bool IsPixelCulling();
    static void SetPixelCulling(bool b);
    [[nodiscard]] static bool IsPixelCullingOrientedBoundBox();
    static void SetPixelCullingOrientedBoundBox(bool b);
    [[nodiscard]] static bool IsFrustumCulling();
    static void SetFrustumCulling(bool b);
    [[nodiscard]] static bool IsBoundingVolume();
    static void SetBoundingVolume(bool b);
    [[nodiscard]] static bool IsReadyFlags();

    [[nodiscard]] static String GetRendererOpenGl();
    [[nodiscard]] static String GetVendorOpenGl();
    [[nodiscard]] static String GetVersionOpenGl();
};

} // namespace LYR
