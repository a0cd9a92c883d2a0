// Triangle-mesh drawing: the passes of one render state over the primitive groups of the
// current level of detail.

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/visual/lyr_primitivecount.h"
#include "graphics/lyr_cuttingutil.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_meshdata.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "render/geometry/lyr_meshprivate_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <cstdint>

namespace LYR {

namespace {

// Indexed by TypeTriangulation, like m_parts and m_totals of a group, so the entries must stay in
// the order triangles, strip, fan. The loops below run from Triangles to TriangleFan and use the
// value directly as the index.
const GLenum kKindModes[3] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
const char* const kKindIdsBuffers[3] = {"pCurrentGroup->HasTrianglesGroupId()",
                                        "pCurrentGroup->HasTrianglesStripGroupId()",
                                        "pCurrentGroup->HasTrianglesFanGroupId()"};

// One draw of one state: what every pass needs.
struct MeshDrawPass {
    MeshGeometryPrivate& d;
    // The current context's function list, looked up once per draw (null without a context).
    OpenGLFunctionListInterface* func;
    const RenderState& state;
    // Decides how Address reads the offsets, so it must agree with what OpenGLDraw has bound: an
    // index buffer, or client arrays.
    bool buffers;
    // True for ModeTransparent only. Opaque and transparent materials are drawn by separate calls
    // of OpenGLDraw, and this flag says which of the two is running.
    bool transparentPass;
    bool selected;
    bool selectionMode;
    // Not null even when the level has no indices; OpenGLDraw then passes an empty vector. Read
    // only when no buffers are used.
    const std::vector<unsigned>* clientIndices;

    // A null material matches neither pass, so a group whose key is missing from the material hash
    // is left out wherever this test alone decides.
    [[nodiscard]] bool Matches(const Material* m) const { return m && m->IsTransparent() == transparentPass; }

    [[nodiscard]] Material* MaterialOf(const PrimitiveGroup& group) const
    {
        const auto it = d.m_materialHash.find(group.m_materialKey);
        return it == d.m_materialHash.end() ? nullptr : it->second;
    }

    // Draw offsets (bytes) into the bound index buffer, or client addresses.
    [[nodiscard]] const void* Address(const PrimitiveGroupPart& part, std::size_t i) const
    {
        // After closing, draw offsets are absolute byte positions: a list that starts at index 6
        // of its level has start offset 6 and draw offset 24. With an index buffer bound, OpenGL
        // takes the pointer argument as such a byte position. An offset that does not exist throws
        // from at().
        if (buffers)
            return reinterpret_cast<const void*>(std::uintptr_t(part.m_drawOffsets.at(i)));
        // Start offsets count indices, not bytes, because the pointer addition scales by the
        // element size itself.
        return clientIndices->data() + part.m_startOffsets.at(i);
    }

    // Null when the current level has no groups; the passes then draw nothing.
    [[nodiscard]] const PrimitiveGroups* Groups() const
    {
        const auto it = d.m_triGroupsMap.find(int(d.m_currentLod));
        return it == d.m_triGroupsMap.end() ? nullptr : &it->second;
    }
};

OpenGLFunctionListInterface* lyr_MeshDrawFunctions()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT((ctx != nullptr) && ctx->IsValid());
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    return func;
}

// The result is the setting to hand back later: RenderWireframe keeps it and passes it in again to
// restore the lighting.
bool lyr_MeshAllowLighting(bool allow)
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(ctx != nullptr);
    return ctx->oglAllowLighting(allow);
}

// All triangle lists in one call, each strip and fan in its own.
void lyr_MeshPlainDraw(const MeshDrawPass& p, const PrimitiveGroup& group)
{
    OpenGLFunctionListInterface* func = p.func ? p.func : lyr_MeshDrawFunctions();
    const PrimitiveGroupPart& tri = group.m_parts[Triangles];
    // One call covers all triangle lists because they lie back to back in the level's index array.
    // Two lists of 6 and 3 indices become a single draw of 9 from the first list's offset.
    // Anything placed between the lists of this kind would be drawn as triangles too.
    if (group.m_totals[Triangles] > 0) {
        const void* start = nullptr;
        if (!tri.m_startOffsets.empty())
            start = p.Address(tri, 0);
        func->glDrawElements(GL_TRIANGLES, GLsizei(group.m_totals[Triangles]), GL_UNSIGNED_INT, start);
    }
    // Strips and fans cannot be joined this way: running one strip into the next would add
    // triangles between the end of the first and the start of the second.
    for (int kind = TriangleStrip; kind <= TriangleFan; ++kind) {
        const PrimitiveGroupPart& part = group.m_parts[std::size_t(kind)];
        for (std::size_t i = 0; i < part.m_counts.size(); ++i)
            func->glDrawElements(kKindModes[kind], GLsizei(part.m_counts[i]), GL_UNSIGNED_INT, p.Address(part, i));
    }
}

// Draws one list by itself, so that the caller can change the material or colour between two
// lists. lyr_MeshPlainDraw merges the triangle lists and leaves no such point.
void lyr_MeshDrawList(const MeshDrawPass& p, int kind, const PrimitiveGroupPart& part, std::size_t i)
{
    ::glDrawElements(kKindModes[kind], GLsizei(part.m_counts[i]), GL_UNSIGNED_INT, p.Address(part, i));
}

// Calls f(kind, part, i, id) for every list of the group, asserting identifiers.
template <class F>
void lyr_MeshForEachList(const PrimitiveGroup& group, F&& f)
{
    for (int kind = Triangles; kind <= TriangleFan; ++kind) {
        const PrimitiveGroupPart& part = group.m_parts[std::size_t(kind)];
        if (part.m_counts.empty())
            continue;
        // Ids run parallel to the counts, one for each list. Level 0 is the only level that has
        // them, so callers must not come here with another level.
        if (part.m_ids.size() < part.m_counts.size())
            lyr_Assert(kKindIdsBuffers[kind], "lyr_meshgeometryprivate", 960);
        for (std::size_t i = 0; i < part.m_counts.size(); ++i)
            f(kind, part, i, part.m_ids[i]);
    }
}

// Sets no material and no colour; the faces take whatever state the caller has put in force.
void lyr_MeshPlainPass(const MeshDrawPass& p)
{
    if (const PrimitiveGroups* groups = p.Groups())
        for (const auto& [key, group] : *groups)
            lyr_MeshPlainDraw(p, group);
}

void lyr_MeshMaterialPass(const MeshDrawPass& p)
{
    // A selected body is drawn whole in the opaque pass, whatever its materials are. Drawing it
    // again here would put the same faces down twice.
    if (p.transparentPass && p.selected && !p.selectionMode)
        return;
    const PrimitiveGroups* groups = p.Groups();
    if (!groups)
        return;
    for (const auto& [key, group] : *groups) {
        Material* m = p.MaterialOf(group);
        // Selection mode applies no material at all, which keeps the colour set by the caller. A
        // selected group gets its own material first and the selection material after it, so the
        // selection settings win where both set the same state.
        if ((p.Matches(m) || p.selected) && !p.selectionMode) {
            if (m)
                m->glPerform();
            if (p.selected)
                SelectionMaterial::glPerform();
        }
        // Selected bodies and selection mode ignore the transparency test. Otherwise a group with
        // a transparent material is skipped in a shaded pass and drawn in ModeTransparent, so it
        // appears in just one of the two.
        if (p.selected || p.selectionMode || p.Matches(m))
            lyr_MeshPlainDraw(p, group);
    }
}

void lyr_MeshSpecialMaterialPass(const MeshDrawPass& p)
{
    Material* s = p.state.GetSpecialMaterial();
    if (!s)
        lyr_Assert("pSpecialMaterial != nullptr", "lyr_meshgeometry", 1549);
    s->glPerform();
    if (p.selected)
        SelectionMaterial::glPerform();
    // One material stands for the whole mesh, so its transparency alone decides the pass; the
    // groups' own materials are not looked at.
    if (!(p.selected || p.Matches(s)))
        return;
    lyr_MeshPlainPass(p);
}

void lyr_MeshSpecialTransparencyPass(const MeshDrawPass& p)
{
    const float t = p.state.GetSpecialTransparency();
    // The value -1 marks a transparency that was not set, so the state must carry a real one
    // before this pass is chosen.
    if (t == -1.0f)
        lyr_Assert("transparency != -1.0f", "lyr_meshgeometry", 1586);
    // With a transparency forced on the mesh, each group belongs to the transparent pass,
    // including those whose own material is opaque. That is why Matches is not asked here.
    if (!p.transparentPass && !p.selected)
        return;
    if (const PrimitiveGroups* groups = p.Groups())
        for (const auto& [key, group] : *groups) {
            if (Material* m = p.MaterialOf(group))
                m->glPerform(t);
            if (p.selected)
                SelectionMaterial::glPerform();
            lyr_MeshPlainDraw(p, group);
        }
}

void lyr_MeshSpecialMaterialTransparencyPass(const MeshDrawPass& p)
{
    const float t = p.state.GetSpecialTransparency();
    if (t == -1.0f)
        lyr_Assert("transparency != -1.0f", "lyr_meshgeometry", 1629);
    Material* s = p.state.GetSpecialMaterial();
    if (!s)
        lyr_Assert("pSpecialMaterial != nullptr", "lyr_meshgeometry", 1635);
    s->glPerform(t);
    if (p.selected)
        SelectionMaterial::glPerform();
    // As in the pass above, the forced transparency moves the whole mesh to the transparent pass,
    // even when the special material itself is opaque.
    if (p.selected || p.transparentPass)
        lyr_MeshPlainPass(p);
}

// Null means that the primitive has no material of its own and keeps that of its group.
Material* lyr_MeshSpecialFor(const MeshDrawPass& p, unsigned id)
{
    const std::map<unsigned, Material*>* specials = p.state.GetSpecialMaterials();
    if (!specials)
        return nullptr;
    const auto it = specials->find(id);
    return it == specials->end() ? nullptr : it->second;
}

void lyr_MeshPrimitiveMaterialPass(const MeshDrawPass& p)
{
    const PrimitiveGroups* groups = p.Groups();
    if (!groups)
        return;
    for (const auto& [key, group] : *groups) {
        Material* m = p.MaterialOf(group);
        if (p.Matches(m))
            m->glPerform();
        // Holds the material due for the list at hand, even when it belongs to the other pass and
        // was not applied. Example with a special material for id 6 and lists 5, 6, 7: the group
        // material is applied and 5 drawn, the special one applied and 6 drawn, then the group
        // material is applied again for 7.
        Material* current = m;
        lyr_MeshForEachList(group, [&](int kind, const PrimitiveGroupPart& part, std::size_t i, unsigned id) {
            if (Material* special = lyr_MeshSpecialFor(p, id)) {
                current = special;
                if (p.Matches(special))
                    special->glPerform();
            } else if (current != m) {
                current = m;
                if (p.Matches(m))
                    m->glPerform();
            }
            // Tested for each list, since a group can mix both sorts. With an opaque group
            // material and a transparent special one for id 6, the transparent pass draws list 6
            // alone and the opaque pass draws the rest.
            if (p.Matches(current))
                lyr_MeshDrawList(p, kind, part, i);
        });
    }
}

void lyr_MeshSelectedPrimitivePass(const MeshDrawPass& p)
{
    const PrimitiveGroups* groups = p.Groups();
    if (!groups)
        return;
    // The selection material is not a Material: this marks it as the last one applied.
    static Material* const kSelectionApplied = reinterpret_cast<Material*>(std::uintptr_t(1));
    const bool specials = !p.state.IsSpecialMaterialsEmpty();
    for (const auto& [key, group] : *groups) {
        Material* m = p.MaterialOf(group);
        // The material really applied last, unlike the variable of the same role in
        // lyr_MeshPrimitiveMaterialPass, which also changes for lists that are not drawn. Null
        // means that nothing has been applied for this group yet.
        Material* last = nullptr;
        if (p.Matches(m)) {
            m->glPerform();
            last = m;
        }
        lyr_MeshForEachList(group, [&](int kind, const PrimitiveGroupPart& part, std::size_t i, unsigned id) {
            if (p.state.IsSelectedPrimitive(id)) {
                // Selected primitives are drawn in the opaque pass only, whatever their material,
                // so that they appear once.
                if (p.transparentPass)
                    return;
                SelectionMaterial::glPerform();
                // Makes the next unselected list apply its material again. With list 2 of 1, 2, 3
                // selected, the order is group material, 1, selection material, 2, group material,
                // 3.
                last = kSelectionApplied;
                lyr_MeshDrawList(p, kind, part, i);
                return;
            }
            Material* special = specials ? lyr_MeshSpecialFor(p, id) : nullptr;
            Material* use = special ? special : m;
            if (!p.Matches(use))
                return;
            // Neighbouring lists with the same material share one glPerform. Matches has ruled out
            // null here, so neither a null nor the marker value in last can pass for the material
            // wanted.
            if (last != use) {
                use->glPerform();
                last = use;
            }
            lyr_MeshDrawList(p, kind, part, i);
        });
    }
}

void lyr_MeshIdentifierPass(const MeshDrawPass& p)
{
    if (!GlobalFlags::IsSelectionMode())
        lyr_Assert("GlobalFlags::IsSelectionMode()", "lyr_meshgeometryprivate", 1690);
    const PrimitiveGroups* groups = p.Groups();
    if (!groups)
        return;
    for (const auto& [key, group] : *groups)
        for (int kind = Triangles; kind <= TriangleFan; ++kind) {
            const PrimitiveGroupPart& part = group.m_parts[std::size_t(kind)];
            // Groups without ids, as on levels above 0, have nothing to identify and are not
            // drawn.
            if (part.m_ids.empty())
                continue;
            for (std::size_t i = 0; i < part.m_counts.size() && i < part.m_ids.size(); ++i) {
                const unsigned id = part.m_ids[i];
                // The id goes into the colour with its low byte in red: 0x012345 gives red 0x45,
                // green 0x23, blue 0x01. Code that reads the pixel back must use the same order.
                // Bits above the lowest 24 are not carried.
                const GLubyte rgb[3] = {GLubyte(id & 0xFFu), GLubyte((id >> 8) & 0xFFu),
                                        GLubyte((id >> 16) & 0xFFu)};
                ::glColor3ubv(rgb);
                lyr_MeshDrawList(p, kind, part, i);
            }
        }
}

// The same byte order as the identifiers, with alpha in the top byte. The outline values stay
// below 0x1000000, so their alpha is 0.
void lyr_MeshColor4(std::uint32_t value)
{
    const GLubyte rgba[4] = {GLubyte(value & 0xFFu), GLubyte((value >> 8) & 0xFFu), GLubyte((value >> 16) & 0xFFu),
                             GLubyte((value >> 24) & 0xFFu)};
    ::glColor4ubv(rgba);
}

void lyr_MeshOutlinePass(const MeshDrawPass& p, NodeKey geometryKey)
{
    const PrimitiveGroups* groups = p.Groups();
    if (!groups)
        return;
    // Bit 23, the top bit of blue, is kept for the selected flag; the colour values below are
    // masked to 23 bits so that they cannot touch it.
    const std::uint32_t sel = p.state.IsSelected() ? 0x800000u : 0u;
    for (const auto& [key, group] : *groups) {
        // Geometry key 2 and material key 3 give 2 * 65536 + 3 = 0x020003, which is red 0x03,
        // green 0x00, blue 0x02. When selected it becomes 0x820003, so only blue changes, to 0x82.
        const std::uint32_t v =
            std::uint32_t(geometryKey.GetKey() * 65536ull + std::uint64_t(group.m_materialKey.GetKey()));
        ::glDisable(GL_TEXTURE_2D);
        ::glEnable(GL_CULL_FACE);
        ::glCullFace(GL_BACK);
        lyr_MeshColor4((v & 0x7FFFFFu) | sel);
        ::glFrontFace(GL_CCW);
        lyr_MeshPlainDraw(p, group);
        // The complement colours the other side of the same faces: 0x020003 becomes 0x7DFFFC, so
        // the two sides never share a colour. Back faces stay culled, but the winding set next
        // swaps which side counts as the back, and the second draw shows what the first one
        // dropped.
        lyr_MeshColor4((~v & 0x7FFFFFu) | sel);
        ::glFrontFace(GL_CW);
        lyr_MeshPlainDraw(p, group);
        ::glFrontFace(GL_CCW);
        ::glDisable(GL_CULL_FACE);
    }
}

} // namespace

// Runs in a fixed order: choose the level, bind the vertex and index arrays, draw the faces with
// the pass that fits mode and state, draw the section caps, unbind, then draw the edges. The face
// passes rely on the bindings made here, and the edges come after the buffers have been released.
void MeshGeometry::OpenGLDraw(const RenderState& state)
{
    MeshGeometryPrivate& d = lyr_d();
    WireframeGeometryPrivate& dd = d;
    MeshData& data = *d.m_pMeshData;
    CuttingUtil* const cutting = state.GetCuttingTool();
    if (!(dd.m_bIsGeomValid || !data.IsPositionSizeNormalized()))
        lyr_Assert("dd.m_bIsGeomValid || !d.m_pMeshData->IsPositionSizeNormalized()", "lyr_meshgeometry", 1099);
    // Decided once and used for both the bindings and the draw addresses. Mixing the two would
    // make OpenGL take a byte offset for a client address, or the reverse.
    const bool buffers = IsUsedVertexBuffer() && GlobalFlags::HasVertexBufferObject();
    const bool selectionMode = GlobalFlags::IsSelectionMode();
    const RenderingState renderingState = state.GetRenderingState();
    const RenderMode mode = state.GetRenderingMode();
    // Changes the member itself, so the mesh stays on level 0 after this draw. It has to come
    // before the index buffer and the client indices are picked from the current level.
    if (dd.m_bSelected && renderingState == StateSelected && !selectionMode && !state.IsNoSelectedPrimitive())
        d.m_currentLod = 0; // identifiers exist on level 0 only

    // Vertex colours are left out for selected bodies and in selection mode, where they would
    // replace the selection look or the colours that carry identifiers.
    const bool colours = d.m_activeColorVertex && !dd.m_bSelected && !selectionMode;
    const MeshDataPrivate& md = data.lyr_d();
    OpenGLContextInterface* const ctx = OpenGLContextInterface::GetCurrentContext();
    // May be null here; the bindings below then go through MeshData or OpenGLBuffer instead.
    OpenGLFunctionListInterface* const func = ctx && ctx->IsValid() ? ctx->GetFunctionList() : nullptr;
    if (buffers) {
        data.CreateBuffers();
        // Uploads happen only while the geometry is still marked invalid; later draws bind the
        // buffers as they are.
        if (!dd.m_bIsGeomValid && !data.IsPositionSizeNormalized()) {
            // The box comes from the client copies, which the upload drops.
            (void)GetBoundingBox();
            data.UploadAttribute(MeshData::Positions);
            data.UploadAttribute(MeshData::Normals);
            data.UploadAttribute(MeshData::Texels);
            data.UploadAttribute(MeshData::Colors);
            data.UploadLevelIndices();
        }
        (void)data.IsLinkVertexBufferObject(true, MeshData::Positions);
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // Created together with the position buffer, in its sharing group: bound by id.
        if (func && md.m_normalBuf.IsCreated())
            func->glBindBuffer(GL_ARRAY_BUFFER, md.m_normalBuf.GetBufferId());
        else
            (void)data.IsLinkVertexBufferObject(true, MeshData::Normals);
        ::glEnableClientState(GL_NORMAL_ARRAY);
        ::glNormalPointer(GL_FLOAT, 0, nullptr);
        if (md.m_texelBuffer.IsCreated()) {
            (void)data.IsLinkVertexBufferObject(true, MeshData::Texels);
            ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            ::glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        }
        if (colours && md.m_colorBuffer.IsCreated()) {
            ::glEnable(GL_COLOR_MATERIAL);
            ::glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            (void)data.IsLinkVertexBufferObject(true, MeshData::Colors);
            ::glEnableClientState(GL_COLOR_ARRAY);
            ::glColorPointer(4, GL_FLOAT, 0, nullptr);
        }
        // The level can be missing from the vector or be a null entry, and both are checked before
        // its index buffer is used.
        if (d.m_currentLod < md.m_levelsDetail.size() && md.m_levelsDetail[d.m_currentLod]) {
            const OpenGLBuffer& indexBuffer = md.m_levelsDetail[d.m_currentLod]->m_indexBuffer;
            if (func && indexBuffer.IsCreated())
                func->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.GetBufferId());
            else if (indexBuffer.IsCreated())
                data.LinkLevelIndexBuffer(true, d.m_currentLod);
        }
    } else {
        if (!dd.m_bIsGeomValid)
            data.NormalizePositionSize();
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glVertexPointer(3, GL_FLOAT, 0, data.GetPositionsData()->data());
        ::glEnableClientState(GL_NORMAL_ARRAY);
        ::glNormalPointer(GL_FLOAT, 0, data.GetNormalsData()->data());
        // Texels are optional, while positions and normals are set without a test. The client
        // arrays must stay unchanged until the faces are drawn, since OpenGL reads them at draw
        // time.
        if (!data.GetTexelsData()->empty()) {
            ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            ::glTexCoordPointer(2, GL_FLOAT, 0, data.GetTexelsData()->data());
        }
        if (colours && !data.GetColorsData()->empty()) {
            ::glEnable(GL_COLOR_MATERIAL);
            ::glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            ::glEnableClientState(GL_COLOR_ARRAY);
            ::glColorPointer(4, GL_FLOAT, 0, data.GetColorsData()->data());
        }
    }

    const std::vector<unsigned>* clientIndices =
        data.IsExistLevel(int(d.m_currentLod)) ? data.GetIndicesData(d.m_currentLod) : nullptr;
    // Static, so that the pass can hold its address; it keeps clientIndices non-null for a level
    // without indices.
    static const std::vector<unsigned> kNoIndices;
    // The values are matched to the fields by position. Four bools follow one another, so a
    // changed field order in MeshDrawPass would still compile and swap their meaning.
    const MeshDrawPass pass{d,
                            func,
                            state,
                            buffers,
                            mode == ModeTransparent,
                            dd.m_bSelected,
                            selectionMode,
                            clientIndices ? clientIndices : &kNoIndices};

    // Stays on for the faces and the edges and is switched off after both.
    if (cutting)
        cutting->EnableClipMode(true);

    // The mode is asked first, then selection mode, then the selected flag, and the rendering
    // state last. An outline draw therefore looks the same in whatever state it is requested.
    if (mode == ModeOutline) {
        (void)lyr_MeshAllowLighting(false);
        lyr_MeshOutlinePass(pass, GetUniqueKey());
    } else if (mode == ModeHiddenLinesRemoved) {
        (void)lyr_MeshAllowLighting(false);
        lyr_MeshPlainPass(pass);
    } else if (selectionMode) {
        // Primitive selection gives each list its id as colour. Body selection draws the whole
        // mesh in the colour already current. Other states go through the material pass, which in
        // selection mode applies no material.
        if (renderingState == StatePrimitiveSelection) {
            lyr_MeshIdentifierPass(pass);
        } else if (renderingState == StateBodySelection) {
            lyr_MeshPlainPass(pass);
        } else {
            lyr_MeshMaterialPass(pass);
        }
    } else if (dd.m_bSelected && mode != ModeWireframe) {
        if (renderingState == StateSelected && !state.IsNoSelectedPrimitive()) {
            lyr_MeshSelectedPrimitivePass(pass);
        } else if (renderingState == StateSelected) {
            // In StateSelected without a selected primitive, the body is drawn in its normal
            // materials. The flag is cleared in the member and in a copy of the pass, and the
            // member is set again once the faces are drawn.
            dd.m_bSelected = false;
            MeshDrawPass unselected = pass;
            unselected.selected = false;
            // Materials per primitive are found by id, so on higher levels the group materials are
            // used instead.
            if (d.m_currentLod == 0 && state.GetProperRenderingState() == StatePrimitiveMaterials &&
                !state.IsSpecialMaterialsEmpty())
                lyr_MeshPrimitiveMaterialPass(unselected);
            else
                lyr_MeshMaterialPass(unselected);
            dd.m_bSelected = true;
        } else {
            // In the other states a selected body is highlighted as a whole.
            lyr_MeshMaterialPass(pass);
        }
    } else if (mode != ModeWireframe) {
        switch (renderingState) {
        case StateDefault:
            lyr_MeshMaterialPass(pass);
            break;
        case StateSpecialMaterial:
            lyr_MeshSpecialMaterialPass(pass);
            break;
        case StateSpecialTransparency:
            lyr_MeshSpecialTransparencyPass(pass);
            break;
        case StateSpecialMaterialTransparency:
            lyr_MeshSpecialMaterialTransparencyPass(pass);
            break;
        case StatePrimitiveMaterials:
            if (d.m_currentLod == 0 && !state.IsSpecialMaterialsEmpty())
                lyr_MeshPrimitiveMaterialPass(pass);
            else
                lyr_MeshMaterialPass(pass);
            break;
        // Reached by a state that has no case above, such as StateSelected on a body that is not
        // selected.
        default:
            lyr_Assert("false", "lyr_meshgeometry", 1194);
        }
    }

    // The caps of the section planes come from the same faces, drawn again into the stencil.
    if (cutting && (mode == ModeShaded || mode == ModeShadedWithEdges)) {
        // Has to run before the arrays and the index buffer are released below, because the
        // callback draws the faces again with the same pass. The callback holds the pass by
        // reference and must not be kept beyond this draw.
        cutting->PrepareRenderCapPlanes([&pass] { lyr_MeshMaterialPass(pass); });
        cutting->RenderCapPlanes();
    }

    if (colours) {
        ::glDisableClientState(GL_COLOR_ARRAY);
        ::glDisable(GL_COLOR_MATERIAL);
    }
    ::glDisableClientState(GL_VERTEX_ARRAY);
    ::glDisableClientState(GL_NORMAL_ARRAY);
    ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // While a buffer stays bound, later client array pointers would be taken as offsets into it,
    // so both targets are released before the edges and any other drawing.
    if (buffers && func) {
        func->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        func->glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else if (buffers) {
        OpenGLBuffer::Release(OpenGLBuffer::IndexBuffer);
        OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
    }

    if ((mode == ModeShadedWithEdges || mode == ModeWireframe || mode == ModeHiddenLinesRemoved) &&
        !IsWireframeEmpty() && !IsWireframe()) {
        // In selection mode the edges keep the colour set by the caller. RenderWireframe would
        // replace it with the wireframe colour, and the picked pixel would no longer carry the
        // right value.
        if (selectionMode)
            OGLDrawWireframe(state, GL_LINE_STRIP);
        else
            RenderWireframe(state);
    }
    if (cutting)
        cutting->EnableClipMode(false);

    // Counted once for each call, with the full face count of the level, even if the pass skipped
    // some groups. A mesh drawn in an opaque and a transparent pass is counted twice.
    PrimitiveCount::AddNumBodies(1);
    PrimitiveCount::AddNumTriangles(int(data.GetFaceCount(d.m_currentLod)));
}

void MeshGeometry::RenderWireframe(const RenderState& state)
{
    // Lighting has to be off for glColor to set the line colour directly; the former setting is
    // kept for the last line of the method.
    const bool lighting = lyr_MeshAllowLighting(false);
    const Color& c = lyr_d().m_wireframeColor;
    const GLfloat rgba[4] = {GLfloat(c.GetRedF()), GLfloat(c.GetGreenF()), GLfloat(c.GetBlueF()),
                             GLfloat(c.GetAlphaF())};
    ::glColor4fv(rgba);
    OGLDrawWireframe(state, GL_LINE_STRIP);
    (void)lyr_MeshAllowLighting(lighting);
}

} // namespace LYR
