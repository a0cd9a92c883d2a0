// Section planes as kernel attributes and the document's section-plane model over a cutting
// tool without a context.

#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_cuttingvisualmodel.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/mb_sectionplane.h"

#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"

#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/stream.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

namespace {

// Sets the three flags explicitly, so a row of the flag table doesn't depend on the constructor's
// defaults.
MbSectionPlane makePlane(bool enabled, bool reversed, bool closed, const MbPlacement3D& placement = {})
{
    MbSectionPlane plane;
    plane.setEnabled(enabled);
    plane.setReversed(reversed);
    plane.setClosed(closed);
    plane.setPlacement(placement);
    return plane;
}

// Calls the static Write directly, so the bytes are the bare record without what WriteObject puts
// around it. The flags are written last, which is why callers look at the final byte.
std::vector<char> writeRecord(const MbSectionPlane& plane)
{
    membuf buffer;
    writer out(buffer);
    MbSectionPlane::Write(out, &plane);
    EXPECT_TRUE(out.close());
    return buffer.bytes();
}

struct FlagCase {
    const char* name;
    bool enabled;
    bool reversed;
    bool closed;
    // The expected flag byte: enabled adds 1, closed 2 and reversed 4. An enabled, reversed, open
    // plane is 1 + 4 = 5; a disabled, reversed, closed one is 2 + 4 = 6.
    unsigned stored;
};

const FlagCase kFlagCases[] = {
    {"DefaultPlane", true, false, true, 3},
    {"ReversedOpenEnabled", true, true, false, 5},
    {"AllOff", false, false, false, 0},
    {"AllOn", true, true, true, 7},
    {"ReversedClosedDisabled", false, true, true, 6},
};

void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class SectionPlaneStreamTest : public ::testing::TestWithParam<FlagCase>
{};

TEST_P(SectionPlaneStreamTest, RoundTripsThroughTheNativeFormatWithStoredFlagBits)
{
    const FlagCase& c = GetParam();
    // The normal is neither of unit length nor along an axis, so the placement stores computed
    // values and is compared with a tolerance of 1e-12.
    const MbPlacement3D placement(MbCartPoint3D(1, -2, 3), MbVector3D(0, 1, 1));
    SPtr<MbSectionPlane> original(new MbSectionPlane(makePlane(c.enabled, c.reversed, c.closed, placement)));
    EXPECT_EQ(static_cast<unsigned char>(writeRecord(*original).back()), c.stored);

    membuf buffer;
    {
        // The writer must be closed before the reader opens the same buffer.
        writer out(buffer);
        out.WriteObject(original.get());
        ASSERT_TRUE(out.close());
    }
    reader in(buffer);
    // ReadObject creates the object from the class recorded in the stream, so the cast also shows
    // that the plane's class was registered and recognised.
    SPtr<MbSectionPlane> read(dynamic_cast<MbSectionPlane*>(in.ReadObject()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(read->isEnabled(), c.enabled);
    EXPECT_EQ(read->isReversed(), c.reversed);
    EXPECT_EQ(read->isClosed(), c.closed);
    EXPECT_TRUE(read->placement().IsSame(placement, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(Flags, SectionPlaneStreamTest, ::testing::ValuesIn(kFlagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST(MbSectionPlaneTest, AnAttributeOfItsOwnKindThatIgnoresItsOwner)
{
    const MbSectionPlane plane;
    EXPECT_TRUE(plane.isEnabled());
    EXPECT_TRUE(plane.isClosed());
    EXPECT_FALSE(plane.isReversed());
    // The family and type are stored numbers. The fixture below finds planes by the same pair, so
    // changing them would affect lookups as well as files.
    EXPECT_EQ(plane.AttributeFamily(), 601);
    EXPECT_EQ(plane.AttributeType(), 603);
    EXPECT_EQ(plane.GetClassDescriptor(VersionContainer::GetDefaultVersion()).GetName(), "class MbSectionPlane");
    // Compared even with itself the answer is no, otherwise two equal planes on one model could be
    // taken for a duplicate.
    EXPECT_FALSE(plane.IsSame(plane, 1.0)) << "a container never merges two planes";

    // The plane stays where it is when its owner moves.
    const MbPlacement3D at(MbCartPoint3D(0, 5, 0), MbVector3D(0, 1, 0));
    MbModel model;
    auto* held = static_cast<MbSectionPlane*>(model.AddAttribute(new MbSectionPlane(makePlane(true, false, true, at))));
    // Moves the attributes as the owner would when it is moved. The tolerance of 0.0 below demands
    // that the plane hasn't changed at all.
    model.AttributesMove(MbVector3D(10, 10, 10));
    EXPECT_TRUE(held->placement().IsSame(at, 0.0));
    SPtr<MbSectionPlane> copy(held->Duplicate());
    EXPECT_TRUE(copy->placement().IsSame(at, 0.0));
    EXPECT_EQ(copy->flags(), held->flags());
}

TEST(MbSectionPlaneTest, AnyCutRecordLeavesABadStream)
{
    const std::vector<char> whole = writeRecord(makePlane(true, true, false));
    // Every shorter image lacks at least the flag byte.
    for (std::size_t size = 0; size + 1 < whole.size(); ++size) {
        membuf buffer;
        buffer.bytes().assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        reader in(buffer);
        // This constructor makes a plane for the reader to fill, as happens when a file is read.
        SPtr<MbSectionPlane> plane(new MbSectionPlane(tapeInit));
        MbSectionPlane::Read(in, plane.get());
        // Only the state of the stream is promised after a cut record; what the plane holds then
        // is not checked.
        EXPECT_FALSE(in.good()) << "cut at " << size;
    }
}

// A document with a root model and a section-plane model over a cutting tool.
class CuttingModelTest : public ::testing::Test
{
protected:
    // The cutting model is set up from the tool after the document's init, and only then can it be
    // fetched.
    void SetUp() override
    {
        document.init();
        document.initCuttingModel(tool);
        model = document.getCuttingModel();
        ASSERT_TRUE(model);
    }

    // Puts a kernel model in place without a file: it sets the model on the root and then calls
    // the slot that ends a successful read, by name. The cutting model picks up the planes at that
    // point.
    void loadKernelModel(MbModel* kernelModel)
    {
        document.graphicsModel()->setModel(kernelModel);
        ASSERT_TRUE(QMetaObject::invokeMethod(&document, "finishReadFile", Q_ARG(bool, true)));
    }

    // Counts the planes stored on the kernel model itself, independently of the list the cutting
    // model keeps. Without a model the answer is 0.
    std::size_t kernelPlanes() const
    {
        std::vector<MbAttribute*> attributes;
        if (MbModel* m = document.graphicsModel()->model())
            m->GetAttributes(attributes, 603, 601);
        return attributes.size();
    }

    // The order matters: the tool refers to the container and the document is given the tool, so
    // destruction in reverse takes the document first and the container last.
    LYR::RenderContainer container;
    LYR::CuttingTool tool{container};
    GrDocument document;
    // Borrowed from the document, so the fixture doesn't delete it.
    GrCuttingVisualModel* model = nullptr;
};

TEST_F(CuttingModelTest, AddNeedsAModelAndStopsAtFourPlanes)
{
    // Planes are stored as attributes of the kernel model, so without one there is nowhere to put
    // a plane.
    EXPECT_EQ(model->add(), nullptr) << "no model yet";
    loadKernelModel(new MbModel());
    for (int i = 0; i < 4; ++i) {
        const MbSectionPlane* plane = model->add();
        ASSERT_TRUE(plane);
        // A registered plane has an id other than 0, and the id must lead back to the same
        // pointer.
        EXPECT_NE(model->planeId(plane), 0u);
        EXPECT_EQ(model->planeById(model->planeId(plane)), plane);
    }
    // The fifth request is refused before anything is stored, so the kernel model, the cutting
    // model and the tool still agree on four.
    EXPECT_EQ(model->add(), nullptr);
    EXPECT_EQ(kernelPlanes(), 4u);
    EXPECT_EQ(model->planes().size(), 4u);
    EXPECT_EQ(tool.GetSectionPlanes().size(), 4u);
}

TEST_F(CuttingModelTest, EditsReachTheCuttingToolAndMarkTheDocumentModified)
{
    loadKernelModel(new MbModel());
    QSignalSpy modified(&document, &GrDocument::modificationChanged);

    const MbSectionPlane source = makePlane(true, true, false, MbPlacement3D(MbCartPoint3D(0, 0, 7), MbVector3D(0, 0, 1)));
    const MbSectionPlane* plane = model->add(&source);
    ASSERT_TRUE(plane);
    const std::uint64_t id = model->planeId(plane);
    EXPECT_TRUE(tool.IsInverted(id));
    EXPECT_FALSE(tool.IsClosedSectionPlane(id));
    EXPECT_TRUE(document.isModified());
    ASSERT_EQ(modified.count(), 1);

    // Resets the flag before the next edit, so that each isModified check speaks for one edit
    // only.
    document.setModified(false);
    // Differs from the source in all three flags and in the placement, so a value that didn't
    // reach the tool would show.
    MbSectionPlane changed = makePlane(false, false, true, MbPlacement3D(MbCartPoint3D(0, 3, 0), MbVector3D(0, 1, 0)));
    model->modify(plane, changed);
    EXPECT_FALSE(tool.IsEnabled(id));
    EXPECT_FALSE(tool.IsInverted(id));
    EXPECT_TRUE(tool.IsClosedSectionPlane(id));
    EXPECT_TRUE(tool.GetPlacement(id).IsSame(changed.placement(), 1e-12));
    // The plane is edited in place, so the pointer that add() returned stays valid and shows the
    // new values.
    EXPECT_EQ(plane->flags(), changed.flags());
    EXPECT_TRUE(document.isModified());

    document.setModified(false);
    model->remove(plane);
    EXPECT_TRUE(document.isModified());
    EXPECT_TRUE(model->planes().empty());
    EXPECT_TRUE(tool.GetSectionPlanes().empty());
    EXPECT_EQ(kernelPlanes(), 0u);
    // For a plane the model doesn't hold, planeId answers with all bits set, not 0. After remove()
    // the pointer serves only as a key and must not be dereferenced.
    EXPECT_EQ(model->planeId(plane), ~std::uint64_t(0));

    document.setModified(false);
    model->remove(plane);
    model->modify(plane, changed);
    EXPECT_FALSE(document.isModified()) << "a plane the model no longer holds changes nothing";
}

TEST_F(CuttingModelTest, EditsWhileAFileOperationRunsChangeNothing)
{
    loadKernelModel(new MbModel());
    const MbSectionPlane* plane = model->add();
    ASSERT_TRUE(plane);
    // A copy, because the plane behind the pointer is the one the edits below try to change.
    const MbSectionPlane before(*plane);
    QTemporaryDir dir;
    // saveFile only creates the writer. Its existence already blocks edits, so the test needs no
    // running thread and no timing.
    ASSERT_TRUE(document.saveFile(dir.filePath("m.zyn"))) << "the writer exists, not yet started";
    document.setModified(false);

    EXPECT_EQ(model->add(), nullptr);
    model->modify(plane, makePlane(false, true, false, MbPlacement3D(MbCartPoint3D(9, 9, 9), MbVector3D(1, 0, 0))));
    model->remove(plane);
    EXPECT_EQ(plane->flags(), before.flags());
    EXPECT_TRUE(plane->placement().IsSame(before.placement(), 0.0));
    EXPECT_EQ(model->planes().size(), 1u);
    EXPECT_EQ(kernelPlanes(), 1u);
    EXPECT_FALSE(document.isModified());
    // The block ends when the writer is deleted, not when a save completes.
    document.DeleteLoaderOrWriterDocument();
    EXPECT_TRUE(model->add()) << "editable again once the operation is gone";
}

// Native files with section planes, read through the document's loader.
class CuttingModelFileTest : public CuttingModelTest
{
protected:
    QString writeFile(const char* name, const std::vector<MbSectionPlane>& planes)
    {
        SPtr<MbModel> kernelModel(new MbModel());
        auto* mesh = new MbMesh();
        kernelModel->AddItem(*new MbInstance(*mesh, MbPlacement3D()));
        // The planes go straight onto the kernel model, past the limit of four in add(). The
        // five-plane test relies on this to produce its file.
        for (const MbSectionPlane& plane : planes)
            kernelModel->AddAttribute(new MbSectionPlane(plane), true);
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(zyn::ExportIntoFile(*kernelModel, path.toStdWString()), cnv_Success);
        return path;
    }

    // Runs the document's loader to its end. True means only that the read was started: a missing
    // file also gives true, and callers have to check the outcome in the models.
    bool read(const QString& path)
    {
        if (!document.readFile({path}))
            return false;
        BaseGraphicsReaderWriter* loader = document.GetLoaderOrWriterDocument();
        loader->start();
        // Waits for the loader thread to end before the loader is deleted on the next line.
        loader->wait();
        document.DeleteLoaderOrWriterDocument();
        // There is no event loop in the test, so calls the loader thread queued for this thread
        // are delivered here.
        QCoreApplication::sendPostedEvents();
        // The plain call above leaves deferred deletions pending outside an event loop, so they
        // have to be asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    QTemporaryDir dir;
};

TEST_F(CuttingModelFileTest, ReadPlanesAreRegisteredWithTheirFlags)
{
    const MbPlacement3D at(MbCartPoint3D(0, 0, 4), MbVector3D(0, 0, 1));
    ASSERT_TRUE(read(writeFile("two.zyn", {makePlane(true, false, true), makePlane(false, true, false, at)})));
    // The planes are listed in the order they were added to the file, which ties index 0 and 1 to
    // the two sets of flags.
    const std::vector<MbSectionPlane*> planes = model->planes();
    ASSERT_EQ(planes.size(), 2u);
    const std::uint64_t first = model->planeId(planes[0]);
    const std::uint64_t second = model->planeId(planes[1]);
    EXPECT_TRUE(tool.IsEnabled(first) && tool.IsClosedSectionPlane(first) && !tool.IsInverted(first));
    EXPECT_TRUE(!tool.IsEnabled(second) && !tool.IsClosedSectionPlane(second) && tool.IsInverted(second));
    EXPECT_TRUE(tool.GetPlacement(second).IsSame(at, 1e-12));
}

TEST_F(CuttingModelFileTest, ANewModelIsCutOnlyByItsOwnPlanes)
{
    ASSERT_TRUE(read(writeFile("three.zyn", {MbSectionPlane(), MbSectionPlane(), MbSectionPlane()})));
    ASSERT_EQ(tool.GetSectionPlanes().size(), 3u);
    // Drops the first model so that the next read doesn't join it. Its three planes must leave the
    // tool as well.
    document.deleteAllNodes(IUnitDeletion::DeleteDocumentItems);
    ASSERT_TRUE(read(writeFile("two.zyn", {MbSectionPlane(), makePlane(true, true, true)})));
    EXPECT_EQ(model->planes().size(), 2u);
    std::vector<std::uint64_t> ids;
    for (const MbSectionPlane* plane : model->planes())
        ids.push_back(model->planeId(plane));
    const std::list<LYR::SectionPlaneId> held = tool.GetSectionPlanes();
    // Comparing the whole id list catches both a leftover plane of the first file and a plane
    // registered out of order.
    EXPECT_EQ(std::vector<std::uint64_t>(held.begin(), held.end()), ids);
}

TEST_F(CuttingModelFileTest, AFailedReadLetsTheHeldModelCutAgain)
{
    ASSERT_TRUE(read(writeFile("one.zyn", {MbSectionPlane()})));
    ASSERT_EQ(tool.GetSectionPlanes().size(), 1u);
    // The read starts but finds no file. The model held before must keep its plane and still be
    // cut by it.
    ASSERT_TRUE(read(dir.filePath("missing.zyn")));
    EXPECT_EQ(model->planes().size(), 1u);
    EXPECT_EQ(tool.GetSectionPlanes().size(), 1u);
}

TEST_F(CuttingModelFileTest, APlaneBeyondTheFourthStaysInTheModelUnregistered)
{
    ASSERT_TRUE(read(writeFile("five.zyn", std::vector<MbSectionPlane>(5))));
    EXPECT_EQ(model->planes().size(), 4u);
    EXPECT_EQ(tool.GetSectionPlanes().size(), 4u);
    // The plane that found no place in the tool is kept as an attribute, so opening and saving
    // such a file doesn't lose it.
    EXPECT_EQ(kernelPlanes(), 5u) << "saved again with the model";
    // The fifth plane is left out of planes() altogether; it isn't listed with an id of 0.
    for (const MbSectionPlane* plane : model->planes())
        EXPECT_NE(model->planeId(plane), 0u);
    EXPECT_EQ(model->planeById(0), nullptr);
}

TEST_F(CuttingModelTest, ClearTakesThePlanesOutOfTheCuttingToolOnly)
{
    loadKernelModel(new MbModel());
    ASSERT_TRUE(model->add());
    ASSERT_TRUE(model->add());
    model->clear();
    EXPECT_TRUE(model->planes().empty());
    EXPECT_TRUE(tool.GetSectionPlanes().empty());
    // Unlike remove(), which also deletes the kernel attribute, clear() leaves both planes stored
    // on the model.
    EXPECT_EQ(kernelPlanes(), 2u);
}

} // namespace
