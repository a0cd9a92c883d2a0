// Import and export entry points: the native format here, other formats through one hook.
#include "foreign_formats.h"
#include "native/stream_internal.h"

#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/progress.h"

#include <cwctype>
#include <exception>
#include <utility>
#include <vector>

namespace zyn::detail {
bool ReadModelRecord(reader& in, MbModel& model, IProgressIndicator* indicator, bool& cancelled);
bool WriteModelRecord(writer& out, const MbModel& model, IProgressIndicator* indicator, bool& cancelled);
}

IConvertorProperty3D::~IConvertorProperty3D() = default;

namespace {

// A reader over an image already in memory, taken over without a copy.
class ImageReader : public reader {
public:
    explicit ImageReader(std::vector<char>&& image) { Open(std::move(image)); }
};

bool Cancelled(IProgressIndicator* indicator) { return indicator && indicator->IsCancel(); }

// Moves the items and attributes of a freshly read model into the caller's model.
void MoveOver(MbModel& from, MbModel& to)
{
    for (std::size_t i = 0; i < from.AttributesCount(); ++i) to.AddAttribute(from.GetAttribute(i), false);
    to.AddItems(std::vector<MbItem*>(from.CBegin(), from.CEnd()));
    from.DeleteItems();
    from.RemoveAllAttributes();
}

bool IsImportSuccess(MbeConvResType r) { return r == cnv_Success || r == cnv_NotAllConverted || r == cnv_OpenShellsLeft; }

MbeConvResType ReadNative(reader& in, MbModel& model, IProgressIndicator* indicator)
{
    if (!in.good()) return cnv_StreamNotGood;
    if (in.MathVersion() > GetCurrentMathFileVersion()) return cnv_NewerVersion;
    if (Cancelled(indicator)) return cnv_Cancelled;
    MbModel fresh(0);
    bool cancelled = false;
    const bool ok = zyn::detail::ReadModelRecord(in, fresh, indicator, cancelled);
    if (cancelled) return cnv_Cancelled;
    if (!ok || !in.good()) return cnv_StreamNotGood;
    MoveOver(fresh, model);
    return in.IsPartlyRead() ? cnv_NotAllConverted : cnv_Success;
}

MbeConvResType ImportForeignSafely(MbModel& model, MbeModelExchangeFormat format, const std::wstring* path,
                                   const char* data, std::size_t size, IConvertorProperty3D* props,
                                   IProgressIndicator* indicator)
{
    if (Cancelled(indicator)) return cnv_Cancelled;
    MbModel fresh(0);
    MbeConvResType r = zyn::detail::ImportForeign(fresh, format, path, data, size, props, indicator);
    if (IsImportSuccess(r)) MoveOver(fresh, model);
    return r;
}

} // namespace

namespace zyn {

MbeModelExchangeFormat FormatFromFileName(const std::wstring& fileName)
{
    const auto dot = fileName.find_last_of(L'.');
    const auto slash = fileName.find_last_of(L"/\\");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return mxf_None;
    std::wstring ext = fileName.substr(dot + 1);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (ext == L"zyn") return mxf_Native;
    if (ext == L"sat" || ext == L"sab") return mxf_ACIS;
    if (ext == L"igs" || ext == L"iges") return mxf_IGES;
    if (ext == L"jt") return mxf_JT;
    if (ext == L"x_t" || ext == L"x_b") return mxf_Parasolid;
    if (ext == L"stp" || ext == L"step") return mxf_STEP;
    if (ext == L"stl") return mxf_STL;
    if (ext == L"wrl") return mxf_VRML;
    return mxf_None;
}

MbeConvResType ImportFromFile(MbModel& model, const std::wstring& fileName, IConvertorProperty3D* props,
                              IProgressIndicator* indicator)
{
    try {
        const MbeModelExchangeFormat format = FormatFromFileName(fileName);
        if (format == mxf_None) return cnv_UnknownExtension;
        if (format == mxf_Native) {
            iobuf file(fileName);
            std::vector<char> image;
            if (!file.ReadAll(image, reader::maxImageSize)) return cnv_FileOpenError;
            ImageReader in(std::move(image));
            return ReadNative(in, model, indicator);
        }
        return ImportForeignSafely(model, format, &fileName, nullptr, 0, props, indicator);
    } catch (const std::exception&) {
        return cnv_Error;
    }
}

MbeConvResType ImportFromBuffer(MbModel& model, const char* data, unsigned size, MbeModelExchangeFormat format,
                                IConvertorProperty3D* props, IProgressIndicator* indicator)
{
    try {
        if (!data && size != 0) return cnv_Error;
        switch (format) {
        case mxf_Native: {
            membuf buffer;
            if (!buffer.fromMemory(data, size)) return cnv_StreamNotGood;
            reader in(buffer, 1);
            return ReadNative(in, model, indicator);
        }
        case mxf_ACIS:
        case mxf_IGES:
        case mxf_JT:
        case mxf_Parasolid:
        case mxf_STEP:
        case mxf_STL:
        case mxf_VRML:
            return ImportForeignSafely(model, format, nullptr, data, size, props, indicator);
        default:
            return cnv_UnknownExtension;
        }
    } catch (const std::exception&) {
        return cnv_Error;
    }
}

MbeConvResType ExportIntoFile(MbModel& model, const std::wstring& fileName, IConvertorProperty3D* props,
                              IProgressIndicator* indicator)
{
    try {
        const MbeModelExchangeFormat format = FormatFromFileName(fileName);
        if (format == mxf_None) return cnv_UnknownExtension;
        if (Cancelled(indicator)) return cnv_Cancelled;
        if (format != mxf_Native) return zyn::detail::ExportForeign(model, format, fileName, props, indicator);

        iobuf file(fileName);
        writer out(file, 2);
        bool cancelled = false;
        zyn::detail::WriteModelRecord(out, model, indicator, cancelled);
        if (cancelled) return cnv_Cancelled;
        if (!out.close()) return cnv_Error;
        if (indicator) indicator->Success();
        return cnv_Success;
    } catch (const std::exception&) {
        return cnv_Error;
    }
}

void EnableMemoryLeakDump() {}

} // namespace zyn
