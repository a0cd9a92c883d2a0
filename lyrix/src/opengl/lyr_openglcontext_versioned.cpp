// The versioned half of the context's private part: the table cache, the backend cache and the
// set of tables that bound themselves to the context.

#include "opengl/lyr_openglcontext_p.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_glfunctionlistfactory.h"

#include <vector>

namespace LYR {

AbsGLFunctionList* OpenGLContextPrivate::GetVersionFunctionList(const OpenGLVersionProfile& requested)
{
    if (m_owner->IsOpenGLES())
        lyr_Assert("false", __FILE__, __LINE__);
    const RenderingAreaFormat format = m_owner->GetFormat();
    OpenGLVersionProfile request = requested;
    if (!request.IsValid())
        request = OpenGLVersionProfile(format);
    const auto [major, minor] = request.GetVersion();
    if (format.GetMajorVersion() < major || (format.GetMajorVersion() == major && format.GetMinorVersion() < minor))
        return nullptr;
    if (format.GetProfile() == RenderingAreaFormat::ProfileCore) {
        // 3.1 passes: it has no profile and no compatibility-only commands.
        const bool legacy = major < 3 || (major == 3 && minor < 1);
        if (legacy || (request.HasProfiles() && request.GetProfile() != RenderingAreaFormat::ProfileCore))
            return nullptr;
    }
    AbsGLFunctionList* table = nullptr;
    const auto it = m_versionTables.find(request);
    if (it != m_versionTables.end()) {
        table = it->second;
    } else {
        table = GLFunctionListFactory::Create(request);
        if (!table)
            return nullptr;
        table->setOwningContext(m_owner);
        m_versionTables.emplace(request, table);
    }
    if (OpenGLContextInterface::GetCurrentContext() == static_cast<OpenGLContextInterface*>(m_owner))
        table->InitGLFunctionList();
    return table;
}

GLFunctionsBackend* OpenGLContextPrivate::GetFunctionsBackend(const OpenGLVersionStatus& key) const
{
    const auto it = m_backends.find(key);
    return it == m_backends.end() ? nullptr : it->second;
}

void OpenGLContextPrivate::InsertFunctionsBackend(const OpenGLVersionStatus& key, GLFunctionsBackend* backend)
{
    m_backends[key] = backend;
}

void OpenGLContextPrivate::RemoveFunctionsBackend(const OpenGLVersionStatus& key)
{
    m_backends.erase(key);
}

void OpenGLContextPrivate::InsertExternalFunctionList(AbsGLFunctionList* table)
{
    m_boundTables.insert(table);
}

void OpenGLContextPrivate::RemoveExternalFunctionList(AbsGLFunctionList* table)
{
    m_boundTables.erase(table);
}

void OpenGLContextPrivate::TearDownVersionFunctions()
{
    // The cached tables belong to the context: delete them (each releases its backends).
    std::vector<AbsGLFunctionList*> cached;
    cached.reserve(m_versionTables.size());
    for (const auto& entry : m_versionTables)
        cached.push_back(entry.second);
    m_versionTables.clear();
    for (AbsGLFunctionList* table : cached) {
        m_boundTables.erase(table);
        delete table;
    }
    // Tables users made stay theirs: reset them so they bind to the next context.
    const std::set<AbsGLFunctionList*> bound = std::move(m_boundTables);
    m_boundTables.clear();
    for (AbsGLFunctionList* table : bound)
        table->lyr_Reset();
    // Nothing should be left; should a backend still be held, its last release must not reach
    // this context.
    for (const auto& entry : m_backends)
        entry.second->m_context = nullptr;
    m_backends.clear();
}

} // namespace LYR
