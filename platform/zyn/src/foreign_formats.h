// The one hook through which exchange formats other than the native one are read and written.
#pragma once

#include "zyn/codes.h"

#include <cstddef>
#include <string>

class MbModel;
class IConvertorProperty3D;
class IProgressIndicator;

namespace zyn::detail {

// Reads a file (`path` set) or a buffer (`data`, `size`) of the format into `target`, which is
// a fresh empty model: the caller moves its items over only on success (0, 3, 4).
MbeConvResType ImportForeign(MbModel& target, MbeModelExchangeFormat format, const std::wstring* path,
                             const char* data, std::size_t size, IConvertorProperty3D* props,
                             IProgressIndicator* indicator);

// Writes the model into the file in the format.
MbeConvResType ExportForeign(const MbModel& model, MbeModelExchangeFormat format, const std::wstring& path,
                             IConvertorProperty3D* props, IProgressIndicator* indicator);

} // namespace zyn::detail
