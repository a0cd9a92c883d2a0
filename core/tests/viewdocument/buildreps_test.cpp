// The tessellation tolerance of a model: its factor times half its largest extent, the default
// factor for a damaged one, the kernel's default sag for an empty model; a saved factor comes back.

#include "viewdocument/gr_model.h"
#include "viewdocument/gr_sagfactor.h"

#include "zyn/attribute_kinds.h"
#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The other two sides are 10, so the length is the largest extent as long as it is not below 10.
MbModel* BoxModel(double length)
{
    auto* model = new MbModel();
    model->AddItem(*zyn::detail::MakeSolid(BRepPrimAPI_MakeBox(length, 10.0, 10.0).Shape()), SimpleName(1));
    return model;
}

} // namespace

TEST(GrModelSagTest, DefaultFactorOnAThousandLongModel)
{
    GrModel root;
    root.setModel(BoxModel(1000.0));
    // Half of the extent 1000 is 500, so a sag of 0.1 means a default factor of 0.0002.
    EXPECT_NEAR(root.visualSag(), 0.1, 1e-9);
}

TEST(GrModelSagTest, EmptyModelTakesTheKernelDefault)
{
    GrModel root;
    root.setModel(new MbModel());
    EXPECT_DOUBLE_EQ(root.visualSag(), Math::visualSag);
    GrModel none;
    // A root that was never given a model answers like one with an empty model.
    EXPECT_DOUBLE_EQ(none.visualSag(), Math::visualSag);
}

TEST(GrModelSagTest, DamagedFactorsBuildWithTheDefault)
{
    // Zero, a negative value, two that are not finite and one far too large: 1e9 would give a sag
    // of 5e11.
    const double cases[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e9};
    for (const double factor : cases) {
        GrModel root;
        root.setModel(BoxModel(1000.0));
        // The attribute is there as soon as the model is set, so the test can damage it directly.
        MbDoubleAttribute* attribute = sagFactorAttribute(*root.model());
        ASSERT_NE(attribute, nullptr);
        attribute->SetValue(factor);
        EXPECT_NEAR(root.visualSag(), 0.1, 1e-9) << "factor " << factor;
    }
}

TEST(GrModelSagTest, SavedFactorComesBackAfterReading)
{
    const std::string path = ::testing::TempDir() + "sag_factor.zyn";
    {
        // The scope ends the first root before reading, so the factor can come only from the file.
        GrModel root;
        root.setModel(BoxModel(1000.0));
        // Twice the default: 0.0004 x 500 = 0.2, so falling back to the default would give 0.1 and
        // fail.
        sagFactorAttribute(*root.model())->SetValue(0.0004);
        // Widening byte by byte is right only for a path in plain ASCII.
        ASSERT_EQ(zyn::ExportIntoFile(*root.model(), std::wstring(path.begin(), path.end())), cnv_Success);
    }
    // Declared before the root, so the model is held for as long as the root uses it.
    SPtr<MbModel> read(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*read, std::wstring(path.begin(), path.end())), cnv_Success);
    GrModel root;
    root.setModel(read.get());
    EXPECT_NEAR(root.visualSag(), 0.2, 1e-9);
}
