// The "Component Summary" tool: mass, volume, area, centre of mass and inertia of the whole
// objects the user picks.
#pragma once

#include "actionmeasurebase.h"

class ActionComponentCharacter : public ActionMeasureBase
{
    Q_OBJECT
public:
    ActionComponentCharacter();
    ~ActionComponentCharacter() override;

    [[nodiscard]] QString processName() const override;
    void onChangeSelection() override;
    void Start(int state) override;
};
