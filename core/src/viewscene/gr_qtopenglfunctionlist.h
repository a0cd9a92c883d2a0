#pragma once

// The rendering library's two function-list interfaces over Qt's function objects of one
// QOpenGLContext: each slot forwards to the Qt member of the same name. Neither list owns the Qt
// object, which belongs to its context.

#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

namespace LYR {
namespace QtLyrix {

class QtOpenGLFunctionList final : public OpenGLFunctionListInterface
{
public:
    explicit QtOpenGLFunctionList(QOpenGLFunctions* functions) : m_functions(functions) {}
    ~QtOpenGLFunctionList() = default;
    QtOpenGLFunctionList(const QtOpenGLFunctionList&) = delete;
    QtOpenGLFunctionList& operator=(const QtOpenGLFunctionList&) = delete;

    // Resolves Qt's entry points again for the context current now.
    void InitGLFunctionList() final { m_functions->initializeOpenGLFunctions(); }
#include "gr_qtopenglfunctionlist_members.inc"

    [[nodiscard]] QOpenGLFunctions* functions() const { return m_functions; }

private:
    QOpenGLFunctions* m_functions;
};

class QtOpenGLExtraFunctionList final : public OpenGLExtraFunctionListInterface
{
public:
    explicit QtOpenGLExtraFunctionList(QOpenGLExtraFunctions* functions) : m_functions(functions) {}
    ~QtOpenGLExtraFunctionList() = default;
    QtOpenGLExtraFunctionList(const QtOpenGLExtraFunctionList&) = delete;
    QtOpenGLExtraFunctionList& operator=(const QtOpenGLExtraFunctionList&) = delete;

#include "gr_qtopenglextrafunctionlist_members.inc"

    [[nodiscard]] QOpenGLExtraFunctions* functions() const { return m_functions; }

private:
    QOpenGLExtraFunctions* m_functions;
};

} // namespace QtLyrix
} // namespace LYR
