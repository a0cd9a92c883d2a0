#pragma once

// Process-wide view flags that the scenes, the tools, the model tree, the main window and the
// embeddable control share. GUI thread.

class QGraphicsScene;

class GrGlobalFlags
{
public:
    static void SetActivScene(QGraphicsScene* scene);
    [[nodiscard]] static QGraphicsScene* GetActivScene();
    // True when `scene` is the active scene.
    [[nodiscard]] static bool HasActivScene(QGraphicsScene* scene);
    static void SetAntialiasing(bool on);
    [[nodiscard]] static bool IsAntialiasing();
    static void SetWorkingTreeModel(bool on);
    [[nodiscard]] static bool IsWorkingTreeModel();
    static void SetContinuesOrbit(bool on);
    [[nodiscard]] static bool isContinuesOrbit();
    static void SetHideEdges(bool on);
    [[nodiscard]] static bool isHideEdges();

private:
    GrGlobalFlags() = default;
};
