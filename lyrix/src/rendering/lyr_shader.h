#pragma once

// A GLSL program of one vertex and one fragment shader, with the locations of the names the
// fixed-function emulation feeds. Shaders are registered process-wide by id, and the active
// program is a stack of ids: activate by id, draw, deactivate to return to the previous program.
//
// Shaders, the registry and the stack belong to the drawing thread, which has its OpenGL context
// current; nothing here is locked.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <istream>

namespace LYR {

class OpenGLShaderProgram;
class ShaderPrivate;

class LYR_API Shader
{
public:
    // A new id (from 2, never reused), uncompiled shaders, an unlinked program; registered.
    Shader();
    // As Shader(), then SetupVertexFragmentShader with both streams (compiled, not linked).
    Shader(std::istream& vertexSource, std::istream& fragmentSource);
    // A new id and registration with the other's name; compiles what the other has compiled and
    // links. A failed link throws LYR::Exception and leaves nothing registered.
    Shader(const Shader& other);
    // ReplaceShader.
    Shader& operator=(const Shader& other);
    // DeleteShader, then the program and shader objects go.
    ~Shader();

    [[nodiscard]] unsigned GetId() const;
    [[nodiscard]] const String& GetName() const;
    void SetName(const String& name);

    // Compiles each stream into its shader object; a compile failure leaves that one uncompiled.
    void SetupVertexFragmentShader(std::istream& vertexSource, std::istream& fragmentSource);
    // Attaches both shaders, links and reads the locations. A failed link throws LYR::Exception
    // and leaves every location at -1.
    void CreateLinkProgrammShader();

    // Recompiles from the other's sources (each where the other's is compiled), links and reads
    // the locations again; keeps this id and name. A failed link leaves IsShaderUsed false.
    void ReplaceShader(const Shader& other);

    [[nodiscard]] OpenGLShaderProgram* GetProgramShader() const;
    // The program is linked.
    [[nodiscard]] bool IsShaderUsed() const;
    // This shader is not the active one.
    [[nodiscard]] bool IsCanBeDeleted() const;

    // Locations read at link time; -1 when the program does not use the name.
    [[nodiscard]] int GetPositionAttrId() const;
    [[nodiscard]] int GetTextureAttrId() const;
    [[nodiscard]] int GetColorAttrId() const;
    [[nodiscard]] int GetNormalAttrId() const;
    [[nodiscard]] int GetModelViewMatrixId() const;
    [[nodiscard]] int GetModelViewProjMatrixId() const;
    [[nodiscard]] int GetModelViewInverseMatrixId() const;
    [[nodiscard]] int GetEnableLightingId() const;
    [[nodiscard]] int GetEnableLightingStateId() const;
    // Per light, by light id (GL_LIGHT0 + n, as in the uniform "light_state[16384].position");
    // -1 for an unknown light id.
    [[nodiscard]] int GetPositionLightingId(unsigned lightId) const;
    [[nodiscard]] int GetAmbientLightingId(unsigned lightId) const;
    [[nodiscard]] int GetDiffuseLightingId(unsigned lightId) const;
    [[nodiscard]] int GetSpecularLightingId(unsigned lightId) const;
    [[nodiscard]] int GetSpotDirectionLightingId(unsigned lightId) const;
    [[nodiscard]] int GetAttebuationFactorsLightingId(unsigned lightId) const;
    [[nodiscard]] int GetSpotExponentLightingId(unsigned lightId) const;
    [[nodiscard]] int GetSpotCutoffLightingId(unsigned lightId) const;
    [[nodiscard]] int GetDistanceAttenuationLightingId(unsigned lightId) const;

    // Makes this shader's program the active one (pushed on the stack); when the active program
    // changes it is bound and the current context uploads its emulated state into it. Does
    // nothing while drawing for picking.
    void ActivateProgram();
    // The same by id; false for an unknown id and while drawing for picking.
    static bool ActivateProgram(unsigned id);
    // Returns to the program active before the last activation (none: program 0).
    static void DeactivateProgram();
    // Removes this shader from the registry and every entry of it from the stack; when it was the
    // active one, the new top is made current and bound (none: program 0).
    void DeleteShader();

    [[nodiscard]] static Shader* GetActiveShader();
    [[nodiscard]] static bool IsExistActiveShader();
    [[nodiscard]] static Shader* GetShaderById(unsigned id);
    [[nodiscard]] static bool IsExistIdAsShader(unsigned id);
    [[nodiscard]] static unsigned GetShaderCount();

private:
    ShaderPrivate* lyr_d() { return m_d; }
    const ShaderPrivate* lyr_d() const { return m_d; }

    ShaderPrivate* m_d;
};

} // namespace LYR
