/*
 * Keeps the shared view state in file-local variables behind plain setters and getters. Nothing is
 * locked and no change is announced, so code that depends on a flag has to read it again. The
 * scene is not owned; clear or replace it before that scene is destroyed.
 */
#include "services/gr_globalflags.h"

namespace {

QGraphicsScene* g_activeScene = nullptr;
bool g_antialiasing = false;
bool g_workingTreeModel = false;
bool g_continuesOrbit = false;
bool g_hideEdges = true;

} // namespace

void GrGlobalFlags::SetActivScene(QGraphicsScene* scene)
{
    g_activeScene = scene;
}

QGraphicsScene* GrGlobalFlags::GetActivScene()
{
    return g_activeScene;
}

bool GrGlobalFlags::HasActivScene(QGraphicsScene* scene)
{
    // With no active scene, a null argument gives true.
    return g_activeScene == scene;
}

void GrGlobalFlags::SetAntialiasing(bool on)
{
    g_antialiasing = on;
}

bool GrGlobalFlags::IsAntialiasing()
{
    return g_antialiasing;
}

void GrGlobalFlags::SetWorkingTreeModel(bool on)
{
    g_workingTreeModel = on;
}

bool GrGlobalFlags::IsWorkingTreeModel()
{
    return g_workingTreeModel;
}

void GrGlobalFlags::SetContinuesOrbit(bool on)
{
    g_continuesOrbit = on;
}

bool GrGlobalFlags::isContinuesOrbit()
{
    return g_continuesOrbit;
}

void GrGlobalFlags::SetHideEdges(bool on)
{
    g_hideEdges = on;
}

bool GrGlobalFlags::isHideEdges()
{
    return g_hideEdges;
}
