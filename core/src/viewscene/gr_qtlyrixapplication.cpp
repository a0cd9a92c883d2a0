#include "viewscene/gr_qtlyrixapplication.h"

#include <w32qt/queuepump.h>

#include "viewer/lyr_application.h"

namespace LYR {
namespace QtLyrix {

struct QtLyrixApplication::Pump {
    w32::QtQueuePump m_pump;
};

QtLyrixApplication::QtLyrixApplication() : m_application(std::make_unique<Application>()), m_pump(std::make_unique<Pump>())
{
}

QtLyrixApplication::~QtLyrixApplication()
{
    // The pump stops before the application's dispatcher goes.
    m_pump.reset();
    m_application.reset();
}

bool QtLyrixApplication::isPumping() const
{
    return m_pump && m_pump->m_pump.IsActive();
}

} // namespace QtLyrix
} // namespace LYR
