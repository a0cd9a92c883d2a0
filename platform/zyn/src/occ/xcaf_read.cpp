// STEP and IGES import through an XCAF document into the neutral tree.
#include "occ/exchange_tree.h"
#include "occ/progress_bridge.h"
#include "occ/temp_file.h"
#include "regular_file.h"

#include <IGESCAFControl_Reader.hxx>
#include <NCollection_DataMap.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPConstruct_ExternRefs.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_ChildIterator.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelMapHasher.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_Name.hxx>
#include <TDataStd_TreeNode.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Iterator.hxx>
#include <XCAFDoc.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_Reader.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <istream>
#include <set>
#include <streambuf>
#include <unistd.h>

namespace zyn::detail {

namespace {

// Reads a caller's buffer in place.
class MemoryBuf : public std::streambuf
{
public:
    // The streambuf interface wants a non-const pointer, but only a get area is set, so the bytes
    // are read and not written. Nothing is copied: the caller's buffer must outlive the stream.
    MemoryBuf(const char* data, std::size_t size)
    {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }

protected:
    // In a buffer of 100 bytes, -10 from the end lands on 90. The end itself, 100, is allowed; a
    // target outside the buffer returns -1 and leaves the position where it was.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        char* target = dir == std::ios_base::beg   ? eback() + off
                       : dir == std::ios_base::cur ? gptr() + off
                                                   : egptr() + off;
        if (target < eback() || target > egptr())
            return pos_type(off_type(-1));
        setg(eback(), target, egptr());
        return pos_type(target - eback());
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }
};

std::string LabelName(const TDF_Label& label)
{
    Handle(TDataStd_Name) name;
    if (!label.FindAttribute(TDataStd_Name::GetID(), name))
        return std::string();
    TCollection_AsciiString utf8(name->Get()); // UTF-8
    return utf8.ToCString();
}

std::string LabelEntry(const TDF_Label& label)
{
    TCollection_AsciiString entry;
    TDF_Tool::Entry(label, entry);
    return entry.ToCString();
}

XColor ColorOf(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label)
{
    XColor out;
    Quantity_ColorRGBA rgba;
    // A surface colour wins over the general one. With neither, the result stays unset, which
    // tells no colour apart from black.
    if (colors->GetColor(label, XCAFDoc_ColorSurf, rgba) || colors->GetColor(label, XCAFDoc_ColorGen, rgba)) {
        Standard_Real r, g, b;
        rgba.GetRGB().Values(r, g, b, Quantity_TOC_RGB);
        out.set = true;
        out.rgb = PackColor(r, g, b);
        out.alpha = rgba.Alpha();
    }
    return out;
}

// The label points at its material through a tree node, whose father sits on the material's label.
// -1.0 means no density is known; a stored 0 is passed on as it is.
double DensityOf(const Handle(XCAFDoc_MaterialTool) & materials, const TDF_Label& label)
{
    Handle(TDataStd_TreeNode) node;
    if (!label.FindAttribute(XCAFDoc::MaterialRefGUID(), node) || !node->HasFather())
        return -1.0;
    Handle(TCollection_HAsciiString) name, description, densName, densType;
    Standard_Real density = 0.0;
    if (materials.IsNull() ||
        !materials->GetMaterial(node->Father()->Label(), name, description, density, densName, densType))
        return -1.0;
    return density >= 0.0 ? density : -1.0;
}

// Flattens the XCAF label graph into out.nodes, where components refer to their parts by index.
// One builder must serve all the roots of a document, as its cache is what makes a part used under
// two roots one node.
class TreeBuilder
{
public:
    TreeBuilder(const Handle(TDocStd_Document) & doc, XDoc& out)
        : m_shapes(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
          m_colors(XCAFDoc_DocumentTool::ColorTool(doc->Main())),
          m_materials(XCAFDoc_DocumentTool::MaterialTool(doc->Main())), m_out(out)
    {
    }

    // Definition label -> node index; one node per label so shared parts stay shared.
    int Visit(const TDF_Label& label, int depth)
    {
        // A bolt placed ten times is built once, and the other nine visits return the same index.
        if (const int* known = m_cache.Seek(label))
            return *known;
        // Roots start at depth 0, so 65 levels are taken. The label is not cached here, so a
        // shorter path to it can still succeed; the calling level drops the component.
        if (depth > 64)
            return -1; // a reference cycle in a broken file
        XNode node;
        node.name = LabelName(label);
        node.id = LabelEntry(label);
        node.color = ColorOf(m_colors, label);
        node.visible = m_colors->IsVisible(label);
        node.density = DensityOf(m_materials, label);
        // The index is fixed before the node is stored, so no other node may be added in between.
        // That is why an assembly is pushed before its components are visited.
        const int index = static_cast<int>(m_out.nodes.size());
        m_cache.Bind(label, index);
        if (XCAFDoc_ShapeTool::IsAssembly(label)) {
            node.assembly = true;
            m_out.nodes.push_back(std::move(node));
            TDF_LabelSequence components;
            XCAFDoc_ShapeTool::GetComponents(label, components, Standard_False);
            for (int i = 1; i <= components.Length(); ++i) {
                const TDF_Label& comp = components(i);
                TDF_Label referred;
                if (!XCAFDoc_ShapeTool::GetReferredShape(comp, referred))
                    continue;
                XComponent c;
                c.node = Visit(referred, depth + 1);
                if (c.node < 0)
                    continue;
                c.trsf = XCAFDoc_ShapeTool::GetLocation(comp).Transformation();
                c.name = LabelName(comp);
                c.color = ColorOf(m_colors, comp);
                c.visible = m_colors->IsVisible(comp);
                // Goes through the index, since Visit() may have grown the vector and moved its
                // elements; a reference taken before the loop would dangle.
                m_out.nodes[index].components.push_back(std::move(c));
            }
            return index;
        }
        node.shape = XCAFDoc_ShapeTool::GetShape(label);
        TDF_LabelSequence subs;
        // Sub-shape labels matter here only for their colours; the whole shape is already in
        // node.shape.
        XCAFDoc_ShapeTool::GetSubShapes(label, subs);
        for (int i = 1; i <= subs.Length(); ++i) {
            XColor c = ColorOf(m_colors, subs(i));
            if (!c.set)
                continue;
            XSubColor sc;
            sc.sub = XCAFDoc_ShapeTool::GetShape(subs(i));
            sc.color = c;
            if (!sc.sub.IsNull())
                node.subColors.push_back(std::move(sc));
        }
        m_out.nodes.push_back(std::move(node));
        return index;
    }

private:
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colors;
    Handle(XCAFDoc_MaterialTool) m_materials;
    XDoc& m_out;
    NCollection_DataMap<TDF_Label, int, TDF_LabelMapHasher> m_cache;
};

} // namespace

// The mapping lasts until the return, so the bytes are copied out first. On failure the string is
// untouched and the reason is dropped; an empty file has null data and gives an empty string.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::string why;
    MappedFile file;
    if (!file.Open(path, why))
        return false;
    out.assign(file.Data() ? file.Data() : "", file.Size());
    return true;
}

namespace {

// What differs between the two XCAF readers: their switches, reading a buffer, and the plain
// reader that counts roots and shapes.
void SetModes(STEPCAFControl_Reader& reader)
{
    reader.SetColorMode(Standard_True);
    reader.SetNameMode(Standard_True);
    reader.SetLayerMode(Standard_True);
    reader.SetMatMode(Standard_True);
}

void SetModes(IGESCAFControl_Reader& reader)
{
    reader.SetColorMode(Standard_True);
    reader.SetNameMode(Standard_True);
    reader.SetLayerMode(Standard_True);
}

// The STEP reader wraps a plain reader, while the IGES one is itself derived from it. These
// overloads let ReadAndTransfer count roots and shapes the same way for both.
XSControl_Reader& Basic(STEPCAFControl_Reader& reader)
{
    return reader.ChangeReader();
}
XSControl_Reader& Basic(IGESCAFControl_Reader& reader)
{
    return reader;
}

MbeConvResType Loaded(IFSelect_ReturnStatus status)
{
    return status == IFSelect_RetDone ? cnv_Success : cnv_FileOpenError;
}

// The name a buffer is read under. OpenCASCADE resolves a STEP file's references to other files
// against the folder of this name: /proc can hold no such folder, so none is found.
const char kBufferName[] = "/proc/zyn-no-folder/buffer.step";

MbeConvResType LoadBuffer(STEPCAFControl_Reader& reader, const char* data, std::size_t size)
{
    MemoryBuf buf(data, size);
    std::istream in(&buf);
    return Loaded(reader.ChangeReader().ReadStream(kBufferName, in));
}

// Checks the files a STEP model refers to, before the transfer reads them: a missing one makes
// the result partial; one that is not a regular file (a FIFO would block the transfer) fails
// the import. Relative names are taken from the main file's folder, as the transfer does.
MbeConvResType CheckReferences(STEPCAFControl_Reader& reader, const std::string* path, XReadResult& result)
{
    STEPConstruct_ExternRefs refs(reader.ChangeReader().WS());
    if (!refs.LoadExternRefs())
        return cnv_Success;
    // For "parts/a.stp" the slash is at 5 and the folder is "parts/", so "b.stp" becomes
    // "parts/b.stp". A path with no slash gives an empty folder, meaning the current directory.
    const std::size_t slash = path ? path->find_last_of('/') : std::string::npos;
    const std::string folder = slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
    std::set<std::string> seen;
    for (int i = 1; i <= refs.NbExternRefs(); ++i) {
        const char* name = refs.FileName(i);
        // Unnamed references are passed over, and a file referred to several times is checked and
        // listed once.
        if (!name || !*name || !seen.insert(name).second)
            continue;
        if (!path) {
            result.missingFiles.push_back(name); // data in memory has no folder to look in
            continue;
        }
        const std::string full = name[0] == '/' ? std::string(name) : folder + name;
        std::string why;
        if (IsReadableRegularFile(full, why))
            continue;
        // Matched by text: this string must stay equal to the reason IsReadableRegularFile gives,
        // or such a file would be listed as missing and the transfer would go on to open it.
        if (why == "not a regular file") {
            result.message = "the file could not be read: the file it refers to, " + std::string(name) +
                             ", is not a regular file";
            return cnv_FileOpenError;
        }
        result.missingFiles.push_back(name);
    }
    return cnv_Success;
}

// Does nothing for IGES; it is here so that ReadAndTransfer can make the same call for both
// readers.
MbeConvResType CheckReferences(IGESCAFControl_Reader&, const std::string*, XReadResult&)
{
    return cnv_Success;
}

MbeConvResType LoadBuffer(IGESCAFControl_Reader& reader, const char* data, std::size_t size)
{
    // The IGES reader takes file names only.
    TempFile temp(".igs");
    // Write() also returns false when the file could not be created. The bytes go straight to the
    // descriptor, so the reader sees them by path though it is still open; the file is removed on
    // return, after the model has been loaded.
    if (!temp.Write(data, size))
        return cnv_Error;
    return Loaded(reader.ReadFile(temp.Path().c_str()));
}

// Reads the file or buffer and transfers its roots into the document.
template <class Reader>
XReadResult ReadAndTransfer(const std::string* path, const char* data, std::size_t size, const ProgressHooks& hooks,
                            ProgressBridge& progress, Handle(TDocStd_Document) & doc)
{
    XReadResult result;
    Reader reader;
    SetModes(reader);
    progress.StartStage(pbarId_ReadFile);
    const MbeConvResType loaded = path ? Loaded(reader.ReadFile(path->c_str())) : LoadBuffer(reader, data, size);
    progress.FinishStage();
    if (loaded != cnv_Success) {
        result.code = loaded;
        result.message = "the file could not be read: it is not a valid file of its format";
        return result;
    }
    // Has to sit between read and transfer: the references come from the loaded model, and the
    // transfer opens the files they name.
    const MbeConvResType refs = CheckReferences(reader, path, result);
    if (refs != cnv_Success) {
        result.code = refs;
        return result;
    }
    if (hooks.Cancelled()) {
        result.code = cnv_Cancelled;
        return result;
    }
    XSControl_Reader& basic = Basic(reader);
    const int roots = basic.NbRootsForTransfer();
    const bool transferred = reader.Transfer(doc, progress.StartStage(pbarId_TransferRoots));
    // Asked before transferred is tested, so a stopped transfer is reported as cancelled and not
    // as nothing imported.
    if (hooks.Cancelled()) {
        result.code = cnv_Cancelled;
        return result;
    }
    progress.FinishStage();
    if (!transferred) {
        result.code = cnv_NothingImported;
        return result;
    }
    // With 5 roots and 3 shapes, 2 were skipped. The difference is held at 0 in case there are
    // more shapes than roots.
    result.skipped = std::max(0, roots - basic.NbShapes());
    result.code = cnv_Success;
    return result;
}

} // namespace

XReadResult ReadXcaf(MbeModelExchangeFormat format, const std::string* path, const char* data, std::size_t size,
                     const ProgressHooks& hooks, XDoc& out)
{
    EnsureExchangeInit();
    XReadResult result;
    // Old content goes before the first check, so a refused format or an unreadable file leaves an
    // empty tree.
    out = XDoc();
    if (format != mxf_STEP && format != mxf_IGES) {
        result.code = cnv_UnsupportedFormat;
        return result;
    }
    if (!path && (!data || size == 0)) {
        result.code = cnv_FileOpenError;
        result.message = "the data could not be read: there is none";
        return result;
    }
    // OpenCASCADE opens the file itself, blocking on a FIFO: look first.
    std::string why;
    if (path && !IsReadableRegularFile(*path, why)) {
        result.code = cnv_FileOpenError;
        result.message = why;
        return result;
    }
    Handle(ProgressBridge) progress = new ProgressBridge(hooks);
    // The order of the handlers matters: Standard_OutOfMemory is a Standard_Failure and bad_alloc
    // a std::exception, so each must be caught before its base to reach the rethrow.
    try {
        Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
        // The document is created without an application, so the XCAF structure is set on its main
        // label here, before the readers and tools look for it.
        XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
        result = format == mxf_STEP
                     ? ReadAndTransfer<STEPCAFControl_Reader>(path, data, size, hooks, *progress, doc)
                     : ReadAndTransfer<IGESCAFControl_Reader>(path, data, size, hooks, *progress, doc);
        if (result.code != cnv_Success)
            return result;

        hooks.Stage(pbarId_NamesAndColours, 1);
        Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        TDF_LabelSequence free;
        // Free shapes are those no assembly refers to, so they are the tops of the tree; the parts
        // below them are reached through Visit().
        shapes->GetFreeShapes(free);
        TreeBuilder builder(doc, out);
        for (int i = 1; i <= free.Length(); ++i) {
            XComponent root;
            root.node = builder.Visit(free(i), 0);
            if (root.node >= 0)
                out.roots.push_back(std::move(root));
        }
        hooks.Advance(1);
        // A transfer can succeed and still leave no usable root, which is reported as nothing
        // imported. The skipped count and the missing files gathered earlier are kept.
        result.code = out.roots.empty() ? cnv_NothingImported : cnv_Success;
    } catch (const Standard_OutOfMemory&) {
        throw; // the import as a whole reports it
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("exchange read failed: ") + e.GetMessageString());
        // Nodes added before the failure are thrown away, along with the half-filled result, so
        // the caller does not see part of a tree.
        out = XDoc();
        result = XReadResult();
        result.message = std::string("the file could not be read: ") + e.GetMessageString();
    } catch (const std::exception& e) {
        Log(2, std::string("exchange read failed: ") + e.what());
        out = XDoc();
        result = XReadResult();
        result.message = std::string("the file could not be read: ") + e.what();
    }
    return result;
}

} // namespace zyn::detail
