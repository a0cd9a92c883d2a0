#pragma once

// The input settings feature of a scene's top essence: the object whose events feed the
// scene's input devices (in the viewer, the graphics scene).

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <memory>

namespace LYR {

class InputInstallationPrivate;

// The installation's created-record data.
struct InputSettingsData {
    Object* m_pEventTranslator = nullptr;
};

class LYR_API InputInstallation : public Feature
{
    LYR_OBJECT(InputInstallation, Feature)
    LYR_PROPERTY("eventTranslator", GetEventTranslator, SetEventTranslator, EventTranslatorModified)

public:
    LYR_SLOT("void SetEventTranslator(Object* pTranslator)", SetEventTranslator)
    LYR_SIGNAL("void EventTranslatorModified(Object* pObject)", EventTranslatorModified)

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

private:
    // Carries the translator as it is now.
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
