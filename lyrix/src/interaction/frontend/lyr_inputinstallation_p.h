/*
 * Holds the one value an input installation adds, a translator pointer that is not owned.
 */
#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"

namespace LYR {

class LYR_API InputInstallationPrivate : public FeaturePrivate
{
public:
    InputInstallationPrivate();

    Object* m_pEventTranslator = nullptr;
};

} // namespace LYR
