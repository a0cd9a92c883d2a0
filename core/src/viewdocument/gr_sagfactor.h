#pragma once

// The model attribute from which the tessellation tolerance of a model is computed.

#include <string>

class MbDoubleAttribute;
class MbModel;

inline const std::wstring kSagFactorName = L"_attrId_sagFactor";
constexpr double kDefaultSagFactor = 0.0002;

// Larger factors would tessellate into a handful of facets or worse; zero, negative and
// non-finite ones into millions of slivers.
constexpr double kMaxSagFactor = 0.1;
[[nodiscard]] bool isValidSagFactor(double factor);

// The model's sag factor attribute, or null.
[[nodiscard]] MbDoubleAttribute* sagFactorAttribute(const MbModel& model);
