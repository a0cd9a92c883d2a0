// Reading and writing models in the native format and the exchange formats.
#pragma once

#include "zyn/codes.h"
#include "zyn/zyn_export.h"

#include <string>

class MbModel;
class IProgressIndicator;

// Settings of one import or export.
class ZYN_API IConvertorProperty3D
{
public:
    virtual ~IConvertorProperty3D();
    virtual const std::wstring& GetFileName() const = 0;
    // Sew loose faces and open shells into solids on import.
    virtual bool EnableAutostitch() const = 0;
    virtual double GetAutostitchPrecision() const = 0;
};

class ZYN_API ConvConvertorProperty3D : public IConvertorProperty3D
{
public:
    const std::wstring& GetFileName() const override { return fileName; }
    bool EnableAutostitch() const override { return enableAutostitch; }
    double GetAutostitchPrecision() const override { return autostitchPrecision; }

    std::wstring fileName;
    bool enableAutostitch = false;
    double autostitchPrecision = 0.001;
};

namespace zyn {

// Fills the model from a file; the format follows the extension (".zyn", ".sat", ".sab",
// ".igs", ".iges", ".x_t", ".x_b", ".stp", ".step", ".stl", ".wrl", ".jt"). 0, 3 and 4 are
// successes; on any other result the model is unchanged. Only regular files are read (a FIFO
// or a device is refused at once).
//
// STEP, IGES and VRML are read by "zyn_import_worker", a program installed beside the library,
// in a process of its own: a reader that crashes, recurses without end or runs out of memory
// fails the import with a message instead of ending the caller, and a stop request from the
// indicator ends the worker within milliseconds. The worker may use at most the memory the
// environment variable ZYN_IMPORT_MEMORY_LIMIT_MB gives (in MiB; 0: no limit), by default half
// of the machine's physical memory; the STL reader, which runs in the caller, refuses a file
// that would need more.
ZYN_API MbeConvResType ImportFromFile(MbModel& model, const std::wstring& fileName,
                                      IConvertorProperty3D* props = nullptr,
                                      IProgressIndicator* indicator = nullptr);

// Fills the model from a memory buffer of a given format (1 to 7, 10).
ZYN_API MbeConvResType ImportFromBuffer(MbModel& model, const char* data, unsigned size,
                                        MbeModelExchangeFormat format, IConvertorProperty3D* props = nullptr,
                                        IProgressIndicator* indicator = nullptr);

// Writes the model into a file of the format the extension names; native files carry the
// version at index 0 of the default version container. 0 is success.
ZYN_API MbeConvResType ExportIntoFile(MbModel& model, const std::wstring& fileName,
                                      IConvertorProperty3D* props = nullptr,
                                      IProgressIndicator* indicator = nullptr);

// Why the last import or export on this thread ended as it did, naming the file (or the data in
// memory) and what happened, e.g. "part.igs: the file could not be read: the reader crashed
// (SIGSEGV)" or "asm.step: read in part: referenced files missing: CYL.stp". Empty after a plain
// success. UTF-8.
ZYN_API std::string LastExchangeMessage();

// Whether the file begins as a native model file does, whatever follows: a native file that
// fails to read is damaged, any other is of another format. False when it cannot be read.
ZYN_API bool HasNativeSignature(const std::wstring& fileName);

// Starts the import worker now, in the background, so that the first STEP, IGES or VRML import
// does not wait for it to start; returns at once, without waiting for the worker to be set up.
// Nothing when a worker is already waiting or these formats are read in this process.
ZYN_API void StartImportWorkerAhead();

// Asks for a report of leaked kernel objects at exit; this kernel keeps no such report.
ZYN_API void EnableMemoryLeakDump();

// The format an extension names (case-insensitive), mxf_None when unknown.
ZYN_API MbeModelExchangeFormat FormatFromFileName(const std::wstring& fileName);

} // namespace zyn
