/*
 * Connects a kernel 3D comment to its scene representation and its mesh. createViewStructure makes
 * the representation, and UpdateRepr later refills that same one from the item's current points
 * and text. Both do nothing without an item.
 */
#include "viewdocument/gr_comment3dobject.h"

#include "corelib/nodes/lyr_scenegenerator.h"
#include "render/geometry/lyr_commentrep.h"
#include "services/gr_icons.h"
#include "viewdocument/mb_comment3d.h"
#include "zyn/mesh.h"

#include <QObject>

GrComment3DObject::GrComment3DObject(MbComment3D* comment, unsigned id) : m_comment(comment)
{
    initName(QObject::tr("Comment"));
    setIcon(icons(IMG_COMMENT));
    setId(id);
}

GrComment3DObject::~GrComment3DObject() = default;

GrObjectType GrComment3DObject::type() const
{
    return GrComment3DType;
}

MbItem* GrComment3DObject::mathItem() const
{
    return m_comment;
}

LYR::CommentRep* GrComment3DObject::commentRep() const
{
    // Null when there is no representation yet or it is of another kind, which UpdateRepr takes as
    // nothing to refresh.
    return dynamic_cast<LYR::CommentRep*>(representation());
}

void GrComment3DObject::createViewStructure(LYR::Viewport*, double)
{
    if (!m_comment)
        return;
    LYR::SceneGenerator* generator = LYR::SceneGenerator::Instance();
    if (!generator)
        return;
    LYR::CommentRep* rep = generator->CreateComment(m_comment->GetText(), nullptr);
    if (!rep)
        return;
    rep->Init(m_comment->GetPoint1(), m_comment->GetPoint2());
    setRepresentation(rep);
}

void GrComment3DObject::UpdateRepr()
{
    LYR::CommentRep* rep = commentRep();
    if (!rep || !m_comment)
        return;
    // The old text is cleared first, so that the new text replaces it.
    rep->ClearText();
    rep->Init(m_comment->GetPoint1(), m_comment->GetPoint2());
    rep->SetText(m_comment->GetText());
}

MbMesh* GrComment3DObject::createMesh(double sag)
{
    if (!m_comment)
        return nullptr;
    // Step type 1 bounds the sag; the form note asks for grids and edge polygons.
    MbItem* made =
        m_comment->CreateMesh(MbStepData(ist_SpaceStep, sag), MbFormNote(false, false, true, true), nullptr);
    if (!made)
        return nullptr;
    // This reference passes to the caller on success. An item of another type gives it back at
    // once, and the type check is what makes the static_cast below valid.
    made->AddRef();
    if (made->IsA() != st_Mesh) {
        made->Release();
        return nullptr;
    }
    return static_cast<MbMesh*>(made);
}
