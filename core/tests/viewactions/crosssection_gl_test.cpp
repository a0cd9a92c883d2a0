// The section-plane tool's one command while the default tool runs, on a real scene.

#include "../viewscene/gl_fixture.h"

#include "viewactions/gr_crosssection.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_cuttingtool.h"

#include <QJsonObject>

namespace {

QJsonObject request(const QString& action, const QJsonObject& more = {})
{
    QJsonObject r = more;
    r.insert(QStringLiteral("id"), QStringLiteral("ZynViewer.CrossSection"));
    r.insert(QStringLiteral("action"), action);
    return r;
}

TEST(CrossSectionEnableTest, EnableSwitchesTheScenesCuttingAsAWhole)
{
    core_gltest::EnsureSetUp();
    GrGraphicsScene scene({}, nullptr, false);
    LYR::CuttingTool& cutting = scene.getCuttingTool();
    ASSERT_FALSE(cutting.IsEnabled());
    crossSectionEnableCommand(scene, request("enable", {{"value", true}}));
    EXPECT_TRUE(cutting.IsEnabled());
    crossSectionEnableCommand(scene, request("enabled", {{"value", false}}));
    EXPECT_TRUE(cutting.IsEnabled()) << "another action is ignored";
    crossSectionEnableCommand(scene, request("enable", {{"value", "no"}}));
    EXPECT_TRUE(cutting.IsEnabled()) << "a value that is no bool changes nothing";
    scene.prepareDelete();
}

} // namespace
