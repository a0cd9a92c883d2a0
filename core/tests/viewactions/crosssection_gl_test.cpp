// The section-plane tool's one command while the default tool runs, on a real scene.

#include "../viewscene/gl_fixture.h"

#include "stub_editor.h"

#include "viewactions/gr_crosssection.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_cuttingtool.h"

#include <QJsonObject>
#include <QSignalSpy>

namespace {

// The id and action go in after the copy of more, so they win over keys of the same name there.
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
    // Cutting has to be off here, or the check after the first command would pass without it doing
    // anything.
    ASSERT_FALSE(cutting.IsEnabled());
    crossSectionEnableCommand(scene, request("enable", {{"value", true}}));
    EXPECT_TRUE(cutting.IsEnabled());
    // The value is false while cutting is on, so taking this action for "enable" would show.
    crossSectionEnableCommand(scene, request("enabled", {{"value", false}}));
    EXPECT_TRUE(cutting.IsEnabled()) << "another action is ignored";
    // QJsonValue::toBool() gives false for a string, so a plain conversion without a type check
    // would switch cutting off.
    crossSectionEnableCommand(scene, request("enable", {{"value", "no"}}));
    EXPECT_TRUE(cutting.IsEnabled()) << "a value that is no bool changes nothing";
    scene.prepareDelete();
}

// Whether the scene asked its views for a repaint since the spy last looked.
bool repaintRequested(QSignalSpy& changed)
{
    // QGraphicsScene emits changed from the event loop, not from inside the update call, so
    // pending events have to run before counting.
    QCoreApplication::processEvents();
    const bool asked = changed.count() > 0;
    changed.clear();
    return asked;
}

TEST(CrossSectionEnableTest, SwitchingCuttingAndLeavingTheToolRepaintAtOnce)
{
    core_gltest::EnsureSetUp();
    GrGraphicsScene scene({}, nullptr, false);
    QSignalSpy changed(&scene, &QGraphicsScene::changed);
    (void)repaintRequested(changed); // what its construction asked for
    // Without this quiet baseline a leftover repaint could pass for the command's own.
    ASSERT_FALSE(repaintRequested(changed)) << "a quiet scene asks for nothing";

    crossSectionEnableCommand(scene, request("enable", {{"value", true}}));
    EXPECT_TRUE(repaintRequested(changed)) << "enable";
    crossSectionEnableCommand(scene, request("enable", {{"value", false}}));
    EXPECT_TRUE(repaintRequested(changed)) << "disable";

    core_test::StubEditor editor(&scene);
    {
        // The block destroys the tool before the scene is prepared for deletion below.
        CrossSection section(&editor, nullptr);
        (void)repaintRequested(changed);
        section.Stop(true);
        EXPECT_TRUE(repaintRequested(changed)) << "leaving the tool";
    }
    scene.prepareDelete();
}

} // namespace
