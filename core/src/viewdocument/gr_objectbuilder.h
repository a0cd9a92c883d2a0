#pragma once

// Turns kernel models into the graphic-object tree of a document: counts the objects first (the
// progress range), then builds them, linking each under its parent and announcing it. Runs on
// the loader thread during a load.

#include "zyn/model.h"
#include "zyn/refcount.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GrDocument;
class GrObject;
class MbComment3D;
class MbPath;
class MbSpaceItem;

class GrObjectBuilder : public QObject
{
    Q_OBJECT

public:
    // More objects than a scene can hold; shared sub-assemblies can describe far more in a few
    // kilobytes, and a cycle describes infinitely many.
    static const std::uint64_t kMaxObjects;

    explicit GrObjectBuilder(GrDocument* document);
    ~GrObjectBuilder() override;

    void breakOperation();
    [[nodiscard]] bool isBreakOperation() const;

    // Emits the number of objects the models give and answers it, saturated at kMaxObjects + 1
    // (also for a cycle). Nothing without a document or after a break (answers 0).
    std::uint64_t calcCountObjects(const std::vector<SPtr<MbModel>>& models);
    // The objects an item gives, saturated at kMaxObjects + 1.
    [[nodiscard]] static std::uint64_t countObjects(const MbItem* item);
    // Builds the objects of the models below the document's root; the first model becomes the
    // root's when it has none, the items of the others join it. False, building nothing, when the
    // models give more than kMaxObjects objects.
    bool buildGrModel(const std::vector<SPtr<MbModel>>& models);
    // The object of one item and, below it, of the items it holds; null for a kind that gives
    // none, after a break, or (at the outermost call) for an item over the budget.
    GrObject* buildGraphicsAll(MbItem* item, GrObject* parent, const MbPath& path);
    GrObject* buildGraphicsAll(MbSpaceItem* item, GrObject* parent, const MbPath& path);

signals:
    void signalCurrentIndexObject(int currentIndex);
    void signalAppendObject(GrObject* pObject, GrObject* pParent);
    void signalCalcCountObjects(int count);

private:
    GrObject* buildItem(MbItem* item, GrObject* parent, const MbPath& path);
    GrObject* createGraphicsSolid(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createGraphicsInstance(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createGraphicsAssembly(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createGraphicsMesh(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createGraphicsSpaceInstance(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createSpaceInstance(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* createSurface(const MbPath& path, MbSpaceItem* item, GrObject* parent);
    GrObject* createGraphicsComment3D(const MbPath& path, MbItem* item, GrObject* parent);
    GrObject* linked(GrObject* object, GrObject* parent);
    void appendObject(GrObject* object, GrObject* parent);
    void incIndex();

    GrDocument* m_document = nullptr;
    int m_count = 0;
    std::atomic<bool> m_break{false};
    int m_depth = 0;
};
