/*
 * Runs the settings dialog modally, from building its pages to storing its geometry, and gives the
 * document view its OpenGL context back at the end. The pages hold the settings logic; this
 * function only chooses which of them appear and in what order.
 */
#include "window/gr_settingsdialog.h"

#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "window/gr_settingspages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <qtitan/ribboncustomizedialog.h>

#include <memory>

void showSettingsDialog(QWidget* parent, GrGraphicsView* currentView)
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    auto dialog = std::make_unique<Qtitan::RibbonCustomizeDialog>(parent);
    dialog->setWindowTitle(QObject::tr("Settings"));
    dialog->setObjectName(QStringLiteral("SettingsDialog"));

    dialog->addPage(new GeneralPage(dialog.get()));
    dialog->addPage(new EnvironmentPage(dialog.get()));
    // The dialog runs its own event loop, in which the view could be destroyed; the guarded
    // pointer then turns null and the last step is skipped.
    QPointer<GrGraphicsView> view(currentView);
    if (view) {
        dialog->addPage(new DocumentPage(view->editorDocument(), dialog.get()));
        GrGraphicsScene* scene = view->graphicScene();
        // A view without a scene still gets the performance page, with null content.
        dialog->addPage(new PerformancePage(scene ? scene->GetSceneContent() : nullptr, dialog.get()));
    }
    dialog->addPage(new OpenGLPage(dialog.get()));

    const QByteArray geometry = settings.value(dialog->objectName() + QStringLiteral("/geometry")).toByteArray();
    // A stored geometry Qt cannot read counts as none.
    if (geometry.isEmpty() || !dialog->restoreGeometry(geometry))
        dialog->resize(640, 480);

    dialog->exec();

    // The group name and the key join to the same path that was read above. The geometry is saved
    // however the dialog was closed.
    settings.beginGroup(dialog->objectName());
    settings.setValue(QStringLiteral("geometry"), dialog->saveGeometry());
    settings.endGroup();

    // The dialog's previews made their own contexts current.
    if (view) {
        GrGraphicsScene* scene = view->graphicScene();
        if (LYR::QtLyrix::QtOpenGLWidget* widget = scene ? scene->viewWidget() : nullptr)
            widget->MakeCurrent();
    }
}
