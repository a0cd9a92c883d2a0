/*
 * Defines the base that gives a provider its type number and description, the abstract interfaces
 * for information queries and frame pacing, and null versions of the two information interfaces.
 * Concrete services hand their number and text up through protected constructors, and callers work
 * through the virtual methods. Providers cannot be copied, so they are passed around by pointer or
 * reference.
 */
#pragma once

// Engine service providers, found by type number through a ServiceLocator, and the null
// information services that stand in when nothing better is registered.

#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "viewer/lyr_renderingareaformat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class AbstractServiceProviderPrivate;

class LYR_API AbstractServiceProvider
{
public:
    // Virtual, so that deleting a concrete service through a base pointer runs its own destructor.
    virtual ~AbstractServiceProvider();
    AbstractServiceProvider(const AbstractServiceProvider&) = delete;
    AbstractServiceProvider& operator=(const AbstractServiceProvider&) = delete;

    [[nodiscard]] int GetType() const;
    [[nodiscard]] String GetDescription() const;

protected:
    // The number is stored as given and is not checked against those of other providers.
    AbstractServiceProvider(int type, const String& description);

private:
    // The private class is incomplete here, so the destructor is defined in the .cpp file, where
    // unique_ptr can delete it.
    std::unique_ptr<AbstractServiceProviderPrivate> m_d;
};

class LYR_API SystemInformationService : public AbstractServiceProvider
{
public:
    [[nodiscard]] virtual std::vector<String> GetInformation() const = 0;
    [[nodiscard]] virtual Variant GetValue(const String& name) const = 0;

protected:
    using AbstractServiceProvider::AbstractServiceProvider;
};

class LYR_API OpenGLInformationService : public AbstractServiceProvider
{
public:
    [[nodiscard]] virtual RenderingAreaFormat GetFormat() const = 0;

protected:
    using AbstractServiceProvider::AbstractServiceProvider;
};

// Paces the engine loop.
class LYR_API AbstractFrameAdvanceService : public AbstractServiceProvider
{
public:
    // Blocks until the next frame is due; its time in nanoseconds.
    virtual std::int64_t WaitForNextFrame() = 0;
    virtual void Start() = 0;
    virtual void ProceedToNextFrame() = 0;

protected:
    using AbstractServiceProvider::AbstractServiceProvider;
};

class LYR_API NullSystemInformationService : public SystemInformationService
{
public:
    NullSystemInformationService();
    [[nodiscard]] std::vector<String> GetInformation() const override;
    [[nodiscard]] Variant GetValue(const String& name) const override;
};

class LYR_API NullOpenGLInformationService : public OpenGLInformationService
{
public:
    NullOpenGLInformationService();
    [[nodiscard]] RenderingAreaFormat GetFormat() const override;
};

} // namespace LYR
