/*
 * Holds the front-end side of an input device: a list of coordinate settings and two tables that
 * map names to ids. Adding or removing a setting tells the watcher, if there is one, and then
 * updates the list. A destroy hook on each listed setting leads back to RemoveCoordinateSetting,
 * so the list holds no pointer to a dead node. The name and id queries read the tables and change
 * nothing.
 */
#include "interaction/frontend/lyr_absinputdevice.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/frontend/lyr_absinputdevice_p.h"
#include "interaction/frontend/lyr_coordtuning.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include <algorithm>
#include <cstring>

namespace LYR {

// Compares the common length first and lets the lengths decide a tie: for "Ax" and "Axis" the
// first two bytes match, and 2 < 4 puts "Ax" first. Equal names give false both ways, as std::map
// requires of its ordering.
bool detail::ByteLess::operator()(const String& a, const String& b) const
{
    const std::size_t n = std::min(a.Length(), b.Length());
    const int c = std::memcmp(a.c_str(), b.c_str(), n);
    return c != 0 ? c < 0 : a.Length() < b.Length();
}

LYR_OBJECT_IMPL(AbsInputDevice)

AbsInputDevice::AbsInputDevice(Node* parent) : Node(*new AbsInputDevicePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

AbsInputDevice::AbsInputDevice(AbsInputDevicePrivate& d, Node* parent) : Node(d, parent) {}

AbsInputDevice::~AbsInputDevice()
{
    AbsInputDevicePrivate& d = lyr_d();
    // The hooks capture this device, so a setting that outlives it would otherwise call into a
    // destroyed object.
    for (CoordTuning* setting : d.m_settings)
        d.RemoveNodeDestroyedHook(setting);
}

void AbsInputDevice::AddCoordinateSetting(CoordTuning* setting)
{
    AbsInputDevicePrivate& d = lyr_d();
    // Refusing a listed setting keeps the list free of duplicates, so one removal is enough.
    if (!setting || std::find(d.m_settings.begin(), d.m_settings.end(), setting) != d.m_settings.end())
        return;
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNAddedModification>(GetUniqueKey(), setting);
        record->SetStaticPropertyName("axisSettings");
        d.NotifyWatcher(record);
    }
    d.m_settings.push_back(setting);
    // A destroyed setting must not stay listed (nor bound in the twin).
    d.AddNodeDestroyedHook(setting, [this, setting] { RemoveCoordinateSetting(setting); });
}

// Serves both callers and the destroy hook. A setting that isn't listed returns early, so a second
// removal sends no record.
void AbsInputDevice::RemoveCoordinateSetting(CoordTuning* setting)
{
    AbsInputDevicePrivate& d = lyr_d();
    const auto it = std::find(d.m_settings.begin(), d.m_settings.end(), setting);
    if (!setting || it == d.m_settings.end())
        return;
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNRemovedModification>(GetUniqueKey(), setting);
        record->SetStaticPropertyName("axisSettings");
        d.NotifyWatcher(record);
    }
    d.m_settings.erase(it);
    // Without this, destroying the setting later would still call back into the device.
    d.RemoveNodeDestroyedHook(setting);
}

// Returns a copy, so a caller can add or remove settings while looping over it.
std::vector<CoordTuning*> AbsInputDevice::GetCoordinateSettings() const
{
    return lyr_d().m_settings;
}

int AbsInputDevice::GetCoordinateCount() const
{
    return int(lyr_d().m_coordinateIds.size());
}

int AbsInputDevice::GetButtonCount() const
{
    return int(lyr_d().m_buttonIds.size());
}

// The names come in the map's byte order, which need not be the order of their ids.
std::vector<String> AbsInputDevice::GetCoordinateNames() const
{
    std::vector<String> names;
    for (const auto& entry : lyr_d().m_coordinateIds)
        names.push_back(entry.first);
    return names;
}

std::vector<String> AbsInputDevice::GetButtonNames() const
{
    std::vector<String> names;
    for (const auto& entry : lyr_d().m_buttonIds)
        names.push_back(entry.first);
    return names;
}

int AbsInputDevice::GetCoordinateId(const String& name) const
{
    const auto& ids = lyr_d().m_coordinateIds;
    const auto it = ids.find(name);
    return it == ids.end() ? -1 : it->second;
}

int AbsInputDevice::GetButtonId(const String& name) const
{
    const auto& ids = lyr_d().m_buttonIds;
    const auto it = ids.find(name);
    return it == ids.end() ? -1 : it->second;
}

std::shared_ptr<NCreatedModificationBasic> AbsInputDevice::CreateNodeModification() const
{
    return std::make_shared<PhysicDeviceCreatedStateBase>(const_cast<AbsInputDevice*>(this));
}

// The cast holds because both constructors hand Node an AbsInputDevicePrivate or a type derived
// from it.
AbsInputDevicePrivate& AbsInputDevice::lyr_d()
{
    return static_cast<AbsInputDevicePrivate&>(Node::lyr_d());
}

const AbsInputDevicePrivate& AbsInputDevice::lyr_d() const
{
    return static_cast<const AbsInputDevicePrivate&>(Node::lyr_d());
}

} // namespace LYR
