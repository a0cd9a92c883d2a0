/*
 * Keeps a provider's type number and description in a private object filled at construction, and
 * answers the null services' queries with empty or default values. The null services pass their
 * own numbers, 0 and 1, to the base constructor, which match the service locator's numbers for
 * those two services. Nothing here registers a provider.
 */
#include "corelib/services/lyr_abstractserviceprovider.h"

namespace LYR {

class AbstractServiceProviderPrivate
{
public:
    AbstractServiceProviderPrivate(AbstractServiceProvider* provider, int type, const String& description)
        : m_pProvider(provider), m_type(type), m_description(description)
    {
    }

    AbstractServiceProvider* m_pProvider;
    int m_type;
    String m_description;
};

AbstractServiceProvider::AbstractServiceProvider(int type, const String& description)
    : m_d(std::make_unique<AbstractServiceProviderPrivate>(this, type, description))
{
}

AbstractServiceProvider::~AbstractServiceProvider() = default;

int AbstractServiceProvider::GetType() const
{
    return m_d->m_type;
}

String AbstractServiceProvider::GetDescription() const
{
    return m_d->m_description;
}

NullSystemInformationService::NullSystemInformationService()
    : SystemInformationService(0, String("Null System Information Service"))
{
}

std::vector<String> NullSystemInformationService::GetInformation() const
{
    return {};
}

// The name is ignored: an unknown name gives a Variant made from the integer 0, not an error.
Variant NullSystemInformationService::GetValue(const String&) const
{
    return Variant(0);
}

NullOpenGLInformationService::NullOpenGLInformationService()
    : OpenGLInformationService(1, String("Null OpenGL Information Service"))
{
}

RenderingAreaFormat NullOpenGLInformationService::GetFormat() const
{
    return RenderingAreaFormat();
}

} // namespace LYR
