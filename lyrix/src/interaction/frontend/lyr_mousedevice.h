#pragma once

// The mouse as an input device: buttons "Left", "Right", "Center", coordinates "X", "Y" and a
// sensitivity that scales its drag axes.

#include "interaction/frontend/lyr_absinputdevice.h"

namespace LYR {

class MouseDevicePrivate;

// The payload of a mouse's created record.
struct MouseDeviceData {
    float m_sensitivity = 0.1f;
};

class LYR_API MouseDevice : public AbsInputDevice
{
public:
    enum Coordinate : int { X = 0, Y = 1 };

    LYR_OBJECT(MouseDevice, AbsInputDevice)
    LYR_PROPERTY("sensitiveness", GetSensitiveness, SetSensitiveness, OnSensitivenessModified)
    LYR_ENUM("Coordinate", Coordinate)

public:
    LYR_SLOT("void SetSensitiveness(float sensitiveness)", SetSensitiveness)
    LYR_SIGNAL("void OnSensitivenessModified(float sensitiveness)", OnSensitivenessModified)

public:
    // Sensitiveness 0.1.
    explicit MouseDevice(Node* parent = nullptr);
    ~MouseDevice() override;

    [[nodiscard]] int GetCoordinateCount() const override;
    [[nodiscard]] int GetButtonCount() const override;
    [[nodiscard]] std::vector<String> GetCoordinateNames() const override;
    [[nodiscard]] std::vector<String> GetButtonNames() const override;
    // "X" 0, "Y" 1, else -1.
    [[nodiscard]] int GetCoordinateId(const String& name) const override;
    // The flag bits the twin tests: "Left" 16, "Center" 32, "Right" 64, else -1.
    [[nodiscard]] int GetButtonId(const String& name) const override;

    [[nodiscard]] float GetSensitiveness() const;
    // Unchanged (nothing emitted) when min(|new|, |old|) >= |new - old| * 100000; a NaN always
    // changes.
    void SetSensitiveness(float sensitiveness);
    void OnSensitivenessModified(float sensitiveness);

    [[nodiscard]] MouseDevicePrivate& lyr_d();
    [[nodiscard]] const MouseDevicePrivate& lyr_d() const;

protected:
    // Records sent to the device are ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
