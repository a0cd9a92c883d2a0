#pragma once

// The model attribute from which the tessellation tolerance of a model is computed.

#include <string>

class MbDoubleAttribute;
class MbModel;

inline const std::wstring kSagFactorName = L"_attrId_sagFactor";
constexpr double kDefaultSagFactor = 0.0002;

// The model's sag factor attribute, or null.
[[nodiscard]] MbDoubleAttribute* sagFactorAttribute(const MbModel& model);
