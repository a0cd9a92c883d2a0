#pragma once

// The input settings feature of a scene's top essence: the object whose events feed the
// scene's input devices (in the viewer, the graphics scene).

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

namespace LYR {

class InputInstallationPrivate;

class LYR_API InputInstallation : public Feature
{
    LYR_OBJECT(InputInstallation, Feature)

public:
    LYR_SIGNAL("void EventTranslatorModified(Object* pEventTranslator)", EventTranslatorModified)

public:
    explicit InputInstallation(Node* parent = nullptr);
    ~InputInstallation() override;

    // Not owned; it must outlive its use by the input devices.
    [[nodiscard]] Object* GetEventTranslator() const;
    // Stores it and emits EventTranslatorModified; the same object again does nothing.
    void SetEventTranslator(Object* pEventTranslator);
    void EventTranslatorModified(Object* pEventTranslator);

    [[nodiscard]] InputInstallationPrivate& lyr_d();
    [[nodiscard]] const InputInstallationPrivate& lyr_d() const;
};

} // namespace LYR
