/*
 * Exercises the document object: its signals, the slots that end a file operation, the deletion of
 * nodes and the locale it holds while open. Deletion works on two parallel trees, graphic objects
 * and kernel items; kernelOwners maps the selected objects to those whose items go, deleteNodes
 * removes these items, and the graphic objects are deleted afterwards by the caller. The deletion
 * tests therefore compare both trees. The message handler and the C locale belong to the whole
 * process, so the tests that change them put them back.
 */
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_localeguard_p.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_solidobject.h"

#include "services/gr_messageshower.h"
#include "zyn/mesh.h"
#include "zyn/model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

namespace {

TEST(GrDocumentTest, SetModifiedSignalsOnlyChanges)
{
    GrDocument document;
    QSignalSpy spy(&document, &GrDocument::modificationChanged);
    document.setModified(true);
    // Called without an argument it means true, so this repeats the state already set and must
    // stay silent.
    document.setModified();
    EXPECT_TRUE(document.isModified());
    document.setModified(false);
    document.setModified(false);
    // Four calls make two changes, false to true and back.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    // Goes through the Qt property and still signals, because the state was false before.
    EXPECT_TRUE(document.setProperty("modified", true));
    EXPECT_EQ(spy.count(), 3);
}

TEST(GrDocumentTest, NameChangesOfObservedObjectsAreSignalled)
{
    GrDocument document;
    document.init();
    QSignalSpy spy(&document, &GrDocument::signalChangedNameObject);
    GrModel* root = document.graphicsModel();
    root->setName(QStringLiteral("Gearbox"));
    // The same name again is no change, hence one signal for two calls.
    root->setName(QStringLiteral("Gearbox"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<const GrObject*>(), root);

    // An object without the document as observer tells nobody.
    SPtr<MbMesh> mesh(new MbMesh());
    // Made on its own and never put below the document's root.
    GrMeshObject loose(mesh.get(), 1);
    loose.setName(QStringLiteral("other"));
    EXPECT_EQ(spy.count(), 1);
}

TEST(GrDocumentTest, StartsEmptyWithoutFileOperation)
{
    GrDocument document;
    EXPECT_TRUE(document.isEmpty());
    EXPECT_TRUE(document.GetLoaderOrWriterDocument() == nullptr);
    EXPECT_TRUE(document.getCuttingModel() == nullptr);
    EXPECT_TRUE(document.infoBar() != nullptr);
    SPtr<MbModel> model(new MbModel());
    document.graphicsModel()->setModel(model.get());
    // Having a model is enough, even though this one holds no items.
    EXPECT_FALSE(document.isEmpty());
}

TEST(GrDocumentTest, FinishedReadRebuildsAndAnnouncesOnlySuccess)
{
    GrDocument document;
    QSignalSpy rebuild(&document, &GrDocument::rebuildAllReps);
    QSignalSpy loaded(&document, &GrDocument::loadedModel);
    // The slot is invoked by name with a bool, so it must stay known to the meta-object system
    // under this signature; the ASSERT fails if it is renamed.
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishReadFile", Q_ARG(bool, false)));
    EXPECT_EQ(rebuild.count(), 1);
    EXPECT_EQ(loaded.count(), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishReadFile", Q_ARG(bool, true)));
    // A failed read asks for the rebuild as well, so the second call brings the count to two while
    // loadedModel is sent once.
    ASSERT_EQ(rebuild.count(), 2);
    EXPECT_EQ(rebuild.at(1).at(0).value<GrObject*>(), document.graphicsModel());
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
}

TEST(GrDocumentTest, FailedWriteShowsAWarning)
{
    GrDocument document;
    QSignalSpy finished(&document, &GrDocument::finishReadOrWriteDocument);
    std::wstring title, text;
    int shown = 0;
    // The handler captures locals of this test by reference, so the previous one has to be put
    // back before they go out of scope.
    auto previous = MessageShower::setHandler([&](EMessageType type, QWidget*, const std::wstring& t,
                                                  const std::wstring& m, const std::set<EMessageButton>& b) {
        EXPECT_EQ(type, MT_Warning);
        EXPECT_EQ(b, std::set<EMessageButton>{MB_Ok});
        title = t;
        text = m;
        ++shown;
        return MB_Ok;
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishSaveFile", Q_ARG(QString, QStringLiteral("/tmp/a.zyn")),
                                          Q_ARG(bool, false)));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, L"ZynViewer");
    EXPECT_EQ(text, L"Cannot write file /tmp/a.zyn.");
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishSaveFile", Q_ARG(QString, QStringLiteral("/tmp/a.zyn")),
                                          Q_ARG(bool, true)));
    EXPECT_EQ(shown, 1);
    // A successful write announces its end and shows no message; a failed one does the opposite.
    EXPECT_EQ(finished.count(), 1);
    MessageShower::setHandler(previous);
}

// --- Deletion ---

// root
//  +- A  assembly {S1 mesh, I instance -> S2 mesh}
//  +- T  mesh
//  +- J  instance -> S5 mesh
struct DeletionFixture {
    GrDocument document;
    GrDocument otherDocument;
    // Labels are looked up by kernel item, graphic objects by label. The item addresses serve as
    // keys and are not followed, so entries may outlive the items they name.
    std::map<const void*, std::string> labels;
    std::map<std::string, GrObject*> objects;

    DeletionFixture()
    {
        // The items are held as raw pointers and belong to the containers and instances that take
        // them, which lets a removal really free them.
        auto* model = new MbModel();
        auto* assembly = new MbAssembly();
        auto* mesh1 = new MbMesh();
        auto* mesh2 = new MbMesh();
        auto* instance = new MbInstance(*mesh2, MbPlacement3D());
        auto* mesh3 = new MbMesh();
        auto* mesh5 = new MbMesh();
        auto* instance2 = new MbInstance(*mesh5, MbPlacement3D());
        assembly->AddItem(*mesh1);
        assembly->AddItem(*instance);
        model->AddItem(*assembly);
        model->AddItem(*mesh3);
        model->AddItem(*instance2);
        // The meshes inside instances have no label, because describe stops at an instance and
        // does not look at what it refers to.
        labels = {{assembly, "A"}, {mesh1, "S1"}, {instance, "I"}, {mesh3, "T"}, {instance2, "J"}};

        GrModel* root = document.graphicsModel();
        root->setModel(model); // the only reference: a release frees the items
        auto add = [&](GrObject* parent, GrObject* object, const char* label) {
            parent->appendChild(object);
            objects[label] = object;
            return object;
        };
        objects["root"] = root;
        GrObject* a = add(root, new GrAssemblyObject(assembly, 1), "A");
        add(a, new GrMeshObject(mesh1, 2), "S1");
        GrObject* i = add(a, new GrInstanceObject(instance, 3), "I");
        add(i, new GrMeshObject(mesh2, 4), "S2");
        add(root, new GrMeshObject(mesh3, 5), "T");
        GrObject* j = add(root, new GrInstanceObject(instance2, 6), "J");
        add(j, new GrMeshObject(mesh5, 7), "S5");

        // A second document with an item of its own shows that deleting in one document leaves the
        // other alone.
        auto* foreignModel = new MbModel();
        auto* foreignMesh = new MbMesh();
        foreignModel->AddItem(*foreignMesh);
        otherDocument.graphicsModel()->setModel(foreignModel);
        add(otherDocument.graphicsModel(), new GrMeshObject(foreignMesh, 8), "foreign");
    }

    // Writes an item as its label, and an assembly with its contents in brackets, recursively:
    // A(S1 I), or A() once it is empty. An item without a label appears as a question mark.
    std::string describe(const MbItem* item) const
    {
        auto found = labels.find(item);
        std::string text = found != labels.end() ? found->second : "?";
        if (const auto* assembly = dynamic_cast<const MbAssembly*>(item)) {
            text += "(";
            for (std::size_t k = 0; k < assembly->ItemsCount(); ++k)
                text += (k ? " " : "") + describe(assembly->GetItem(k));
            text += ")";
        }
        return text;
    }
    // Joins the top items of the model with spaces, so the untouched fixture reads "A(S1 I) T J"
    // and a case can state its result as one string.
    std::string kernel() const
    {
        std::string text;
        const MbModel* model = document.graphicsModel()->model();
        for (auto it = model->CBegin(); it != model->CEnd(); ++it)
            text += (text.empty() ? "" : " ") + describe(*it);
        return text;
    }
};

struct DeletionCase {
    const char* name;
    // Held as an int and cast in the test, so a row can pass any number as the kind.
    int kind;
    std::vector<const char*> objects;
    const char* owners; // the graphic objects the deletion manager then deletes
    const char* kernel; // the kernel model afterwards
};

void PrintTo(const DeletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeleteNodesTest : public ::testing::TestWithParam<DeletionCase>
{};

// Runs one selection on a fresh fixture and checks three things: the kernel model that is left,
// the owners computed for the selection, and the cleanup of the graphic objects after their items
// are gone.
TEST_P(DeleteNodesTest, RemovesTheKernelOwnersOnly)
{
    DeletionFixture f;
    ASSERT_EQ(f.kernel(), "A(S1 I) T J");
    std::vector<GrObject*> objects;
    for (const char* label : GetParam().objects)
        objects.push_back(f.objects.at(label));

    // Has to come before deleteNodes, as the deletion may free the items that the objects refer
    // to.
    const std::vector<GrObject*> owners = GrDocument::kernelOwners(objects);
    f.document.deleteNodes(static_cast<IUnitDeletion::WhatDelete>(GetParam().kind), objects);
    EXPECT_EQ(f.kernel(), GetParam().kernel);
    EXPECT_EQ(f.otherDocument.graphicsModel()->model()->ItemsCount(), 1u);

    // Turns the owner pointers back into labels. The outer loop runs over the owners, so the text
    // keeps their order and not that of the map.
    std::string ownerText;
    for (GrObject* owner : owners)
        for (const auto& [label, object] : f.objects)
            if (object == owner)
                ownerText += (ownerText.empty() ? "" : " ") + label;
    EXPECT_EQ(ownerText, GetParam().owners);

    // What the deletion manager does next: no graphic object touches a released item.
    if (GetParam().kind == IUnitDeletion::DeleteDocumentItems)
        for (GrObject* owner : owners)
            if (f.document.graphicsModel()->isSelfOrAncestorOf(owner)) {
                // The object is taken out of its parent before the delete, so that the parent's
                // child list does not keep it. The foreign object fails the ancestor test above
                // and stays with its own document.
                owner->parent()->removeChild(owner);
                delete owner;
            }
}

// An object below an instance is replaced by that instance: S2 gives I, and the kernel is left
// with A(S1) T J. An owner inside another listed one is dropped, so S1 and A give A alone.
// Otherwise the selection order is kept: T, S2, S1 gives T I S1. The root has no owner and yields
// an empty list.
const DeletionCase kDeletionCases[] = {
    {"AssemblyParent", 1, {"S1"}, "S1", "A(I) T J"},
    {"RootParent", 1, {"T"}, "T", "A(S1 I) J"},
    {"InstanceParentRemovesTheInstance", 1, {"S2"}, "I", "A(S1) T J"},
    {"TopInstanceParentRemovesTheInstance", 1, {"S5"}, "J", "A(S1 I) T"},
    {"AssemblyWithListedChild", 1, {"S1", "A"}, "A", "T J"},
    {"InstanceAndItsChild", 1, {"S2", "I"}, "I", "A(S1) T J"},
    {"TwoOfOneOwner", 1, {"S5", "J"}, "J", "A(S1 I) T"},
    {"SeveralInOrder", 1, {"T", "S2", "S1"}, "T I S1", "A() J"},
    {"RootNeverDeleted", 1, {"root"}, "", "A(S1 I) T J"},
    {"ForeignObject", 1, {"foreign"}, "foreign", "A(S1 I) T J"},
    {"KindZeroIgnored", 0, {"T", "S1"}, "T S1", "A(S1 I) T J"},
    {"KindTwoIgnored", 2, {"T"}, "T", "A(S1 I) T J"},
};

INSTANTIATE_TEST_SUITE_P(Lists, DeleteNodesTest, ::testing::ValuesIn(kDeletionCases),
                         [](const ::testing::TestParamInfo<DeletionCase>& info) { return info.param.name; });

TEST(GrDocumentTest, KernelOwnersBelowAnotherOwnerGoWithIt)
{
    // root -> A assembly -> I instance of Q assembly -> I2 instance -> S mesh; I's own solid S0.
    auto* model = new MbModel();
    auto* a = new MbAssembly();
    auto* q = new MbAssembly();
    auto* s = new MbMesh();
    auto* i2 = new MbInstance(*s, MbPlacement3D());
    q->AddItem(*i2);
    auto* i = new MbInstance(*q, MbPlacement3D());
    a->AddItem(*i);
    model->AddItem(*a);

    GrDocument document;
    GrModel* root = document.graphicsModel();
    root->setModel(model);
    auto* aObject = new GrAssemblyObject(a, 1);
    auto* iObject = new GrInstanceObject(i, 2);
    auto* qObject = new GrAssemblyObject(q, 3);
    auto* i2Object = new GrInstanceObject(i2, 4);
    auto* sObject = new GrMeshObject(s, 5);
    // Two graphic objects now show the mesh s, one below i2 and one directly below i, so their
    // owners have to come from the graphic parents and not from the mesh.
    auto* s0Object = new GrMeshObject(s, 6); // shown below I directly as well
    root->appendChild(aObject);
    aObject->appendChild(iObject);
    iObject->appendChild(qObject);
    iObject->appendChild(s0Object);
    qObject->appendChild(i2Object);
    i2Object->appendChild(sObject);

    EXPECT_EQ(GrDocument::kernelOwnerOf(sObject), i2Object);
    EXPECT_EQ(GrDocument::kernelOwnerOf(s0Object), iObject);
    EXPECT_EQ(GrDocument::kernelOwnerOf(root), nullptr);
    const std::vector<GrObject*> owners = GrDocument::kernelOwners({sObject, s0Object});
    ASSERT_EQ(owners, std::vector<GrObject*>{iObject});
    document.deleteNodes(IUnitDeletion::DeleteDocumentItems, {sObject, s0Object});
    EXPECT_EQ(a->ItemsCount(), 0u);
    // The kernel part is done, so the caller now removes the graphic object, detaching it first.
    aObject->removeChild(iObject);
    delete iObject;
}

TEST(GrDocumentTest, DeleteAllNodesEmptiesTheTreeAndReleasesTheModel)
{
    GrDocument document;
    SPtr<MbModel> model(new MbModel());
    document.graphicsModel()->setModel(model.get());
    // The mesh is not in the model, so the test holds a reference to it for as long as the tree
    // shows it.
    SPtr<MbMesh> mesh(new MbMesh());
    document.graphicsModel()->appendChild(new GrMeshObject(mesh.get(), 1));

    // This kind concerns the scene alone and leaves the tree as it is.
    document.deleteAllNodes(IUnitDeletion::DeleteSceneSegments);
    EXPECT_EQ(document.graphicsModel()->childCount(), 1);
    document.deleteAllNodes(IUnitDeletion::DeleteDocumentItems);
    EXPECT_EQ(document.graphicsModel()->childCount(), 0);
    EXPECT_TRUE(document.isEmpty());
    // The one reference left is the test's own, so the document has released the model.
    EXPECT_EQ(model->GetUseCount(), 1u);
}

// --- Locale ---

TEST(GrDocumentTest, DocumentsClosedOutOfOrderLeaveTheLocaleAsItWas)
{
    // The result is copied into a string at once, since later setlocale calls may overwrite the
    // returned buffer.
    const std::string outside = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // Makes the categories differ from one another, so that restoring a single name for all of
    // them would not give the same state back.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    const std::string before = std::setlocale(LC_ALL, nullptr);

    auto* first = new GrDocument;
    // Expects the environment of the test run to select C.UTF-8.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8") << "the user's default";
    auto* second = new GrDocument;
    EXPECT_EQ(GrLocaleGuard::count(), 2);
    // The document opened first goes first. If it restored the locale it had found, the second one
    // would be left in the C locale.
    delete first;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8") << "a document is still open";
    delete second;
    // With the last document gone the count is zero and the locale found by the first one returns,
    // in each category.
    EXPECT_EQ(GrLocaleGuard::count(), 0);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);

    // Undoes the test's own changes, so later tests run in the locale they expect.
    std::setlocale(LC_ALL, outside.c_str());
}

} // namespace
