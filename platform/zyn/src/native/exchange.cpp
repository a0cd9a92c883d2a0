// Import and export entry points: the native format here, other formats through one hook, in
// the worker process or in this one.
#include "foreign_formats.h"
#include "native/stream_internal.h"
#include "regular_file.h"
#include "text_convert.h"
#include "worker/import_worker.h"

#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/progress.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <exception>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zyn::detail {
// Both record functions are defined in items.cpp and declared here by hand, so a change to their
// parameters has to be made in both places.
bool ReadModelRecord(reader& in, MbModel& model, IProgressIndicator* indicator, bool& cancelled);
bool WriteModelRecord(writer& out, const MbModel& model, IProgressIndicator* indicator, bool& cancelled);
} // namespace zyn::detail

IConvertorProperty3D::~IConvertorProperty3D() = default;

namespace {

// A reader over an image already in memory, taken over without a copy.
class ImageReader : public reader
{
public:
    explicit ImageReader(std::vector<char>&& image) { Open(std::move(image)); }
};

bool Cancelled(IProgressIndicator* indicator)
{
    return indicator && indicator->IsCancel();
}

// Moves the items and attributes of a freshly read model into the caller's model.
void MoveOver(MbModel& from, MbModel& to)
{
    // Attributes and items are added to the target before the source lets go of them. AddItems
    // takes a reference on each item it appends, and DeleteItems then drops the source's one, so
    // an item held once goes 1, 2, 1 and never reaches 0, where it would be deleted.
    for (std::size_t i = 0; i < from.AttributesCount(); ++i)
        to.AddAttribute(from.GetAttribute(i), false);
    to.AddItems(std::vector<MbItem*>(from.CBegin(), from.CEnd()));
    from.DeleteItems();
    from.RemoveAllAttributes();
}

// The two partial results count as success, because what was converted is still handed to the
// caller's model.
bool IsImportSuccess(MbeConvResType r)
{
    return r == cnv_Success || r == cnv_NotAllConverted || r == cnv_OpenShellsLeft;
}

// The record is read into a separate model and moved over at the end, so a return before MoveOver
// leaves the caller's model as it was.
MbeConvResType ReadNative(reader& in, MbModel& model, IProgressIndicator* indicator)
{
    if (!in.good())
        return cnv_StreamNotGood;
    // ReadModelRecord makes the same version test but answers plain false, which would be reported
    // as a damaged stream. Testing here first gives the more exact result.
    if (in.MathVersion() > GetCurrentMathFileVersion())
        return cnv_NewerVersion;
    if (Cancelled(indicator))
        return cnv_Cancelled;
    MbModel fresh(0);
    bool cancelled = false;
    const bool ok = zyn::detail::ReadModelRecord(in, fresh, indicator, cancelled);
    // Has to come before the test of ok: a cancelled read also returns false and would otherwise
    // be taken for a damaged stream.
    if (cancelled)
        return cnv_Cancelled;
    if (!ok || !in.good())
        return cnv_StreamNotGood;
    // Every item skipped as unknown: nothing was read, whatever the stream said it held.
    if (in.IsPartlyRead() && fresh.ItemsCount() == 0)
        return cnv_NothingImported;
    MoveOver(fresh, model);
    return in.IsPartlyRead() ? cnv_NotAllConverted : cnv_Success;
}

// Shared by all threads and atomic, so it can be switched while imports run. An import of a
// third-party format loads it once, when choosing where to run.
std::atomic<zyn::detail::ImportIsolation> gIsolation{zyn::detail::ImportIsolation::worker};

// Kept per thread, so imports running in parallel don't overwrite each other's message. It must be
// fetched on the thread that made the call.
thread_local std::string tLastMessage;

// Whether the format's reader is someone else's code, run in the worker by default.
bool ThirdPartyReader(MbeModelExchangeFormat format)
{
    // Formats not listed here are read in this process whatever the isolation setting is.
    return format == mxf_STEP || format == mxf_IGES || format == mxf_VRML;
}

const char* FormatName(MbeModelExchangeFormat format)
{
    switch (format) {
    case mxf_ACIS:
        return "ACIS";
    case mxf_IGES:
        return "IGES";
    case mxf_JT:
        return "JT";
    case mxf_Parasolid:
        return "Parasolid";
    case mxf_STEP:
        return "STEP";
    case mxf_STL:
        return "STL";
    case mxf_VRML:
        return "VRML";
    case mxf_Native:
        return "native";
    default:
        return "unknown";
    }
}

// What a result means when the reader said nothing more.
std::string DefaultMessage(MbeConvResType r)
{
    // The empty text for cnv_Success is what lets Report clear the message; a result not listed
    // ends with an empty text too.
    switch (r) {
    case cnv_Success:
        return std::string();
    case cnv_Error:
        return "the operation failed";
    case cnv_FileOpenError:
        return "the file could not be read";
    case cnv_NotAllConverted:
        return "read in part: some entities could not be converted";
    case cnv_OpenShellsLeft:
        return "read in part: stitching left open shells";
    case cnv_UnknownExtension:
        return "the file name has no model extension known here";
    case cnv_UnsupportedFormat:
        return "this format is not supported here";
    case cnv_Cancelled:
        return "cancelled";
    case cnv_NothingImported:
        return "the file holds nothing that can be shown";
    case cnv_NewerVersion:
        return "the file was written by a newer version";
    case cnv_StreamNotGood:
        return "the file is damaged or is not a model file";
    }
    return std::string();
}

// Sets this thread's message, "<what>: <why>" (nothing after a plain success), and passes the
// result on.
MbeConvResType Report(MbeConvResType r, const std::string& what, std::string why)
{
    // A reason given by the caller wins over the default one. For example cnv_UnknownExtension for
    // "a.foo" with no reason stores "a.foo: the file name has no model extension known here". A
    // reason passed along with cnv_Success is stored as well.
    if (why.empty())
        why = DefaultMessage(r);
    tLastMessage = why.empty() ? std::string() : what + ": " + why;
    return r;
}

bool StartsAsNativeImage(const std::vector<char>& image)
{
    // The size is compared first, so that memcmp can't run past the end of an image shorter than
    // the signature.
    return image.size() >= sizeof zyn::detail::imageMagic && std::memcmp(image.data(), zyn::detail::imageMagic, sizeof zyn::detail::imageMagic) == 0;
}

// A stream that fails to read is either not a native file at all or one that was damaged or cut
// short: its first bytes tell which.
std::string NativeMessage(MbeConvResType r, bool nativeStart = true)
{
    // An empty answer is no loss: Report then puts in the default text for the result.
    if (r == cnv_StreamNotGood)
        return nativeStart ? "the file is damaged or cut short" : "it is not a native model file";
    if (r == cnv_NothingImported)
        return "the file could not be read: every item in it is of a class unknown here";
    if (r == cnv_NotAllConverted)
        return "read in part: items of classes unknown here were skipped";
    return std::string();
}

// The source is either a file, with path set and data null, or memory, with path null. As in
// ReadNative, the caller's model is touched only after a successful or partial result, while the
// message is passed on in either case.
MbeConvResType ImportForeignSafely(MbModel& model, MbeModelExchangeFormat format, const std::string* path,
                                   const char* data, std::size_t size, IConvertorProperty3D* props,
                                   IProgressIndicator* indicator, std::string& message)
{
    if (Cancelled(indicator))
        return cnv_Cancelled;
    MbModel fresh(0);
    zyn::detail::ImportReport report;
    MbeConvResType r;
    if (ThirdPartyReader(format) && gIsolation.load() == zyn::detail::ImportIsolation::worker) {
        r = zyn::detail::ImportInWorker(fresh, format, path, data, size, props, indicator, report);
        // Only the worker branch signals success here; the other branch hands the indicator to
        // ImportForeign and makes no such call itself.
        if (IsImportSuccess(r) && indicator)
            indicator->Success();
    } else {
        r = zyn::detail::ImportForeign(fresh, format, path, data, size, props, indicator, report);
    }
    if (IsImportSuccess(r))
        MoveOver(fresh, model);
    message = report.message;
    return r;
}

} // namespace

namespace zyn {

MbeModelExchangeFormat FormatFromFileName(const std::wstring& fileName)
{
    const auto dot = fileName.find_last_of(L'.');
    const auto slash = fileName.find_last_of(L"/\\");
    // A dot before the last separator belongs to a directory. In "parts.v2/gear" the dot is at 5
    // and the slash at 8, so there is no extension and the answer is mxf_None.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return mxf_None;
    std::wstring ext = fileName.substr(dot + 1);
    // Lower-casing lets "gear.STEP" match as "step".
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (ext == L"zyn")
        return mxf_Native;
    if (ext == L"sat" || ext == L"sab")
        return mxf_ACIS;
    if (ext == L"igs" || ext == L"iges")
        return mxf_IGES;
    if (ext == L"jt")
        return mxf_JT;
    if (ext == L"x_t" || ext == L"x_b")
        return mxf_Parasolid;
    if (ext == L"stp" || ext == L"step")
        return mxf_STEP;
    if (ext == L"stl")
        return mxf_STL;
    if (ext == L"wrl")
        return mxf_VRML;
    return mxf_None;
}

MbeConvResType ImportFromFile(MbModel& model, const std::wstring& fileName, IConvertorProperty3D* props,
                              IProgressIndicator* indicator)
{
    // Built outside the try block because both handlers need it for their message.
    const std::string path = zyn::detail::WideToUtf8(fileName);
    try {
        const MbeModelExchangeFormat format = FormatFromFileName(fileName);
        // The format follows from the extension alone; the content is not consulted to choose a
        // reader.
        if (format == mxf_None)
            return Report(cnv_UnknownExtension, path, std::string());
        // Before any reader (or the worker) opens it: FIFOs and devices would block or never end.
        std::string why;
        if (!zyn::detail::IsReadableRegularFile(path, why))
            return Report(cnv_FileOpenError, path, why);
        if (format == mxf_Native) {
            iobuf file(fileName);
            std::vector<char> image;
            if (!file.ReadAll(image, reader::maxImageSize))
                return Report(cnv_FileOpenError, path, std::string());
            // Must be computed before the next line, which moves the bytes out of image. It later
            // decides between "damaged" and "not a native file" in the message.
            const bool nativeStart = StartsAsNativeImage(image);
            ImageReader in(std::move(image));
            const MbeConvResType r = ReadNative(in, model, indicator);
            return Report(r, path, NativeMessage(r, nativeStart));
        }
        std::string message;
        const MbeConvResType r = ImportForeignSafely(model, format, &path, nullptr, 0, props, indicator, message);
        return Report(r, path, message);
    } catch (const std::bad_alloc&) {
        return Report(cnv_Error, path, "the file could not be read: out of memory");
    } catch (const std::exception& e) {
        return Report(cnv_Error, path, std::string("the file could not be read: ") + e.what());
    }
}

// Judges a file by its first bytes and ignores its name. The reason for a failed open is dropped,
// and the thread's last message stays as it was.
bool HasNativeSignature(const std::wstring& fileName)
{
    std::string why;
    const int fd = zyn::detail::OpenRegularFile(zyn::detail::WideToUtf8(fileName), why);
    if (fd < 0)
        return false;
    unsigned char head[sizeof zyn::detail::imageMagic] = {};
    std::size_t got = 0;
    // A single read may deliver fewer bytes than asked for or be interrupted by a signal, so
    // reading goes on until the buffer is full. End of file or an error leaves got too small, and
    // the final test then answers false.
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == sizeof head && std::memcmp(head, zyn::detail::imageMagic, sizeof head) == 0;
}

MbeConvResType ImportFromBuffer(MbModel& model, const char* data, unsigned size, MbeModelExchangeFormat format,
                                IConvertorProperty3D* props, IProgressIndicator* indicator)
{
    const std::string what = std::string(FormatName(format)) + " data in memory";
    try {
        // A null pointer with size 0 is let through as empty data; a null pointer with a size is
        // refused before anything reads from it.
        if (!data && size != 0)
            return Report(cnv_Error, what, "no data");
        switch (format) {
        case mxf_Native: {
            membuf buffer;
            // If the buffer is refused, the raw bytes are compared with the signature just to word
            // the message; the result is cnv_StreamNotGood either way.
            if (!buffer.fromMemory(data, size))
                return Report(cnv_StreamNotGood, what,
                              NativeMessage(cnv_StreamNotGood, data && size >= sizeof zyn::detail::imageMagic &&
                                                                   std::memcmp(data, zyn::detail::imageMagic, sizeof zyn::detail::imageMagic) == 0));
            reader in(buffer, 1);
            const MbeConvResType r = ReadNative(in, model, indicator);
            // The bytes were accepted by fromMemory at this point, so the default nativeStart
            // applies and a failed read is described as damage.
            return Report(r, what, NativeMessage(r));
        }
        case mxf_ACIS:
        case mxf_IGES:
        case mxf_JT:
        case mxf_Parasolid:
        case mxf_STEP:
        case mxf_STL:
        case mxf_VRML: {
            std::string message;
            // A null pointer gets this far only with size 0. It is replaced by a valid one, so the
            // importer doesn't receive both path and data as null.
            const MbeConvResType r =
                ImportForeignSafely(model, format, nullptr, data ? data : "", size, props, indicator, message);
            return Report(r, what, message);
        }
        default:
            return Report(cnv_UnknownExtension, what, "no such format");
        }
    } catch (const std::bad_alloc&) {
        return Report(cnv_Error, what, "the data could not be read: out of memory");
    } catch (const std::exception& e) {
        return Report(cnv_Error, what, std::string("the data could not be read: ") + e.what());
    }
}

MbeConvResType ExportIntoFile(MbModel& model, const std::wstring& fileName, IConvertorProperty3D* props,
                              IProgressIndicator* indicator)
{
    const std::string path = zyn::detail::WideToUtf8(fileName);
    try {
        const MbeModelExchangeFormat format = FormatFromFileName(fileName);
        if (format == mxf_None)
            return Report(cnv_UnknownExtension, path, std::string());
        if (Cancelled(indicator))
            return Report(cnv_Cancelled, path, std::string());
        if (format != mxf_Native)
            return Report(zyn::detail::ExportForeign(model, format, fileName, props, indicator), path,
                          std::string());

        iobuf file(fileName);
        writer out(file, 2);
        bool cancelled = false;
        // The return value is not used: a cancel is seen through the flag, and whether the file
        // was written is decided by close() below.
        zyn::detail::WriteModelRecord(out, model, indicator, cancelled);
        if (cancelled)
            return Report(cnv_Cancelled, path, std::string());
        if (!out.close())
            return Report(cnv_Error, path, "the file could not be written");
        // Success is signalled after close() has confirmed the write, not when the last item has
        // been handed to the writer.
        if (indicator)
            indicator->Success();
        return Report(cnv_Success, path, std::string());
    } catch (const std::exception& e) {
        return Report(cnv_Error, path, std::string("the file could not be written: ") + e.what());
    }
}

void StartImportWorkerAhead()
{
    // With in-process import there is no worker to prepare, so the call does nothing.
    if (gIsolation.load() != zyn::detail::ImportIsolation::worker)
        return;
    std::string why;
    // A worker that cannot start says why at the first import.
    (void)zyn::detail::StartImportWorker(why, false);
}

void EnableMemoryLeakDump() {}

// The text stays until the next import or export on the same thread replaces it, and is empty
// after a success that had nothing to add.
std::string LastExchangeMessage()
{
    return tLastMessage;
}

} // namespace zyn

namespace zyn::detail {

void SetImportIsolation(ImportIsolation isolation)
{
    // Imports that have already chosen where to run are not affected; later ones see the new
    // value.
    gIsolation.store(isolation);
}
ImportIsolation GetImportIsolation()
{
    return gIsolation.load();
}

} // namespace zyn::detail
