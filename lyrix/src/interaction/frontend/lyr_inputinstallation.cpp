/*
 * Keeps the pointer to the object whose events feed a scene's input and announces when it is
 * replaced. The setter stores first and emits second, so a slot that calls the getter already sees
 * the new object. The created record copies the pointer as it stands at that moment; a later
 * change does not alter that record.
 */
#include "interaction/frontend/lyr_inputinstallation.h"

#include "interaction/frontend/lyr_inputinstallation_p.h"

namespace LYR {

LYR_OBJECT_IMPL(InputInstallation)

InputInstallation::InputInstallation(Node* parent) : Feature(*new InputInstallationPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

InputInstallation::~InputInstallation() = default;

Object* InputInstallation::GetEventTranslator() const
{
    return lyr_d().m_pEventTranslator;
}

void InputInstallation::SetEventTranslator(Object* pEventTranslator)
{
    InputInstallationPrivate& d = lyr_d();
    // Besides saving a signal, this ends the loop when two objects pass the same translator back
    // and forth through their signals.
    if (pEventTranslator == d.m_pEventTranslator)
        return;
    d.m_pEventTranslator = pEventTranslator;
    EventTranslatorModified(pEventTranslator);
}

void InputInstallation::EventTranslatorModified(Object* pEventTranslator)
{
    lyr_Emit(&InputInstallation::EventTranslatorModified, pEventTranslator);
}

std::shared_ptr<NCreatedModificationBasic> InputInstallation::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<InputSettingsData>>(const_cast<InputInstallation*>(this));
    record->m_data.m_pEventTranslator = lyr_d().m_pEventTranslator;
    return record;
}

InputInstallationPrivate& InputInstallation::lyr_d()
{
    return static_cast<InputInstallationPrivate&>(Feature::lyr_d());
}

const InputInstallationPrivate& InputInstallation::lyr_d() const
{
    return static_cast<const InputInstallationPrivate&>(Feature::lyr_d());
}

InputInstallationPrivate::InputInstallationPrivate() = default;

} // namespace LYR
