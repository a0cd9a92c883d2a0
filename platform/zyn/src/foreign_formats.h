// The one hook through which exchange formats other than the native one are read and written.
#pragma once

#include "zyn/codes.h"

#include <cstddef>
#include <string>

class MbModel;
class IConvertorProperty3D;
class IProgressIndicator;

namespace zyn::detail {

// What an import said beyond its code.
struct ImportReport {
    // Why it failed, or what a partial result left out; empty when everything was read.
    std::string message;
    // An allocation failed on the way (the code is then cnv_Error).
    bool outOfMemory = false;
};

// Reads a file (`path` set, UTF-8) or a buffer (`data`, `size`) of the format into `target`, in
// this process. `target` is a fresh empty model: the caller moves its items over only on
// success (0, 3, 4).
MbeConvResType ImportForeign(MbModel& target, MbeModelExchangeFormat format, const std::string* path,
                             const char* data, std::size_t size, IConvertorProperty3D* props,
                             IProgressIndicator* indicator, ImportReport& report);

// Reads a small model of each foreign format once, so that the readers' lazily built tables
// (OpenCASCADE's STEP and IGES schemas, above all) exist before the worker forks a process per
// import: every import then starts warm. Errors are ignored.
void WarmUpReaders();

// Writes the model into the file in the format.
MbeConvResType ExportForeign(const MbModel& model, MbeModelExchangeFormat format, const std::wstring& path,
                             IConvertorProperty3D* props, IProgressIndicator* indicator);

// Where STEP, IGES and VRML imports run. The worker process is the default: a crash, stack
// overflow, runaway allocation or hang inside a third-party parser becomes an import error, and
// a stop request ends it at once. In-process import is for the importers' own tests and for
// measuring the worker's cost. Process-wide; STL always reads in process (our own parser).
enum class ImportIsolation { worker, inProcess };
void SetImportIsolation(ImportIsolation isolation);
[[nodiscard]] ImportIsolation GetImportIsolation();

} // namespace zyn::detail
