#pragma once

// A physical input device: its buttons and coordinates by name, and the coordinate settings
// that its twin applies to its axes.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_node.h"

#include <memory>
#include <vector>

namespace LYR {

class AbsInputDevicePrivate;
class CoordTuning;

class LYR_API AbsInputDevice : public Node
{
    LYR_OBJECT(AbsInputDevice, Node)

public:
    explicit AbsInputDevice(Node* parent = nullptr);
    ~AbsInputDevice() override;

    // A null or listed setting changes nothing. A watched device sends "axisSettings"; the
    // device removes a setting that is destroyed while listed.
    void AddCoordinateSetting(CoordTuning* setting);
    void RemoveCoordinateSetting(CoordTuning* setting);
    [[nodiscard]] std::vector<CoordTuning*> GetCoordinateSettings() const;

    [[nodiscard]] virtual int GetCoordinateCount() const;
    [[nodiscard]] virtual int GetButtonCount() const;
    [[nodiscard]] virtual std::vector<String> GetCoordinateNames() const;
    [[nodiscard]] virtual std::vector<String> GetButtonNames() const;
    // -1 for a name not in the table.
    [[nodiscard]] virtual int GetCoordinateId(const String& name) const;
    [[nodiscard]] virtual int GetButtonId(const String& name) const;

    [[nodiscard]] AbsInputDevicePrivate& lyr_d();
    [[nodiscard]] const AbsInputDevicePrivate& lyr_d() const;

protected:
    AbsInputDevice(AbsInputDevicePrivate& d, Node* parent);
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
