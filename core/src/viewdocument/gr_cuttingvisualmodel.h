#pragma once

// The document's section planes: the kernel model's MbSectionPlane attributes, each registered
// with the scene's cutting tool under the tool's id. Planes are added, changed and removed in the
// kernel model and in the cutting tool together. GUI thread only; the document owns it.

#include "viewdocument/mb_sectionplane.h"
#include "zyn/refcount.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <vector>

class GrDocument;
class MbModel;

namespace LYR {
class CuttingTool;
}

class GrCuttingVisualModel : public QObject
{
    Q_OBJECT

public:
    GrCuttingVisualModel(LYR::CuttingTool& tool, GrDocument* document);
    ~GrCuttingVisualModel() override;
    GrCuttingVisualModel(const GrCuttingVisualModel&) = delete;
    GrCuttingVisualModel& operator=(const GrCuttingVisualModel&) = delete;

    [[nodiscard]] std::vector<MbSectionPlane*> planes() const { return m_planes; }
    // The cutting tool's id, or -1 (all bits set) for a plane it does not hold.
    [[nodiscard]] std::uint64_t planeId(const MbSectionPlane* plane) const;
    [[nodiscard]] MbSectionPlane* planeById(std::uint64_t id) const;
    [[nodiscard]] bool contains(const MbSectionPlane* plane) const { return m_ids.count(plane) != 0; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const;
    void setInteractiveMode(const MbSectionPlane* plane, bool on);
    // Takes the planes out of the cutting tool and forgets them; the kernel model keeps them.
    void clear();
    // Registers the planes of the document's kernel model with the cutting tool.
    void registerModelPlanes();
    // The cutting tool of the scene.
    [[nodiscard]] LYR::CuttingTool& cuttingTool() const { return m_tool; }

signals:
    void change(const MbSectionPlane* plane);

public slots:
    // A copy of the source (a default plane for null) in the model and the cutting tool; null
    // without a model, when the cutting tool is full, or while a file operation runs.
    const MbSectionPlane* add(const MbSectionPlane* source);
    const MbSectionPlane* add();
    void remove(const MbSectionPlane* plane);
    // Gives `dst` the flags and the placement of `src`.
    void modify(const MbSectionPlane* dst, MbSectionPlane src);

private:
    void onLoadedModel(bool loaded);
    // A loader or writer reads or fills the kernel model on its own thread.
    [[nodiscard]] bool isFileOperationRunning() const;
    void markModified();
    void applyFlags(std::uint64_t id, const MbSectionPlane& plane);

    LYR::CuttingTool& m_tool;
    GrDocument* m_document;
    // Held, so that the planes stay valid while listed even after the document lets it go.
    SPtr<MbModel> m_model;
    std::vector<MbSectionPlane*> m_planes;
    std::map<const MbSectionPlane*, std::uint64_t> m_ids;
};
