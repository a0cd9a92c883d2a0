// Assemblies, instances of items and instances of space items.
#pragma once

#include "zyn/item.h"
#include "zyn/placement.h"

#include <vector>

class MbAssembly;

// Observer of an assembly's contents.
class ZYN_API ItAssemblyReactor
{
public:
    virtual ~ItAssemblyReactor();
    virtual void OnAddItem(MbAssembly& assembly, MbItem& item);
    virtual void OnDeleteItem(MbAssembly& assembly, MbItem& item);
    // The assembly is being destroyed; the reactor is no longer called afterwards.
    virtual void OnDestroyAssembly(MbAssembly& assembly);
};

// Group of items. It has no placement of its own (its matrix is the identity).
class ZYN_API MbAssembly : public MbItem
{
public:
    MbAssembly() = default;
    explicit MbAssembly(TapeInit) : MbItem(tapeInit) {}
    MbAssembly(const MbAssembly& other, MbRegDuplicate* reg);
    ~MbAssembly() override;

    MbeSpaceType IsA() const override { return st_Assembly; }
    MbAssembly* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    void Move(const MbVector3D& to, MbRegTransform* reg = nullptr) override;
    void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& point) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;
    void GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                  std::vector<MbMatrix3D>& matrices) const override;

    std::size_t ItemsCount() const { return m_items.size(); }
    MbItem* GetItem(std::size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    // Adds the item (one reference taken), renaming it when a sibling has its name. Refused
    // (false) for an item already held or one that contains this assembly.
    bool AddItem(MbItem& item);
    // Removes and releases the item; false when it is not held.
    bool DeleteItem(MbItem* item);

    void AddReactor(ItAssemblyReactor* reactor);
    void RemoveReactor(ItAssemblyReactor* reactor);

    static void Read(reader& in, MbAssembly* assembly);
    static void Write(writer& out, const MbAssembly* assembly);

private:
    void Append(MbItem& item);

    std::vector<MbItem*> m_items;               // each holds one reference
    std::vector<ItAssemblyReactor*> m_reactors; // not owned
};

// An item placed in space. The item may be shared by several instances.
class ZYN_API MbInstance : public MbItem
{
public:
    MbInstance(MbItem& item, const MbPlacement3D& placement);
    explicit MbInstance(TapeInit) : MbItem(tapeInit) {}
    MbInstance(const MbInstance& other, MbRegDuplicate* reg);
    ~MbInstance() override;

    MbeSpaceType IsA() const override { return st_Instance; }
    MbInstance* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    // Changes the placement; the shared item stays as it is.
    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    void Move(const MbVector3D& to, MbRegTransform* reg = nullptr) override;
    void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& point) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;
    void GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                  std::vector<MbMatrix3D>& matrices) const override;

    MbItem* GetItem() const { return m_item; }
    const MbPlacement3D& GetPlacement() const { return m_placement; }
    void SetPlacement(const MbPlacement3D& placement) { m_placement = placement; }
    // Instance coordinates to enclosing coordinates.
    MbMatrix3D GetMatrixFrom() const;

    static void Read(reader& in, MbInstance* instance);
    static void Write(writer& out, const MbInstance* instance);

private:
    MbItem* m_item = nullptr; // one reference
    MbPlacement3D m_placement;
};

// A space item (a free surface, a dimension …) held as an item. The space item lies in the
// enclosing coordinates; the placement travels with it and is not applied to it.
class ZYN_API MbSpaceInstance : public MbItem
{
public:
    explicit MbSpaceInstance(MbSpaceItem& item);
    MbSpaceInstance(MbSpaceItem& item, const MbPlacement3D& placement);
    explicit MbSpaceInstance(TapeInit) : MbItem(tapeInit) {}
    MbSpaceInstance(const MbSpaceInstance& other, MbRegDuplicate* reg);
    ~MbSpaceInstance() override;

    MbeSpaceType IsA() const override { return st_SpaceInstance; }
    MbSpaceInstance* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    void Move(const MbVector3D& to, MbRegTransform* reg = nullptr) override;
    void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& point) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;

    MbSpaceItem* GetSpaceItem() const { return m_spaceItem; }
    const MbPlacement3D& GetPlacement() const { return m_placement; }
    void SetPlacement(const MbPlacement3D& placement) { m_placement = placement; }

    static void Read(reader& in, MbSpaceInstance* instance);
    static void Write(writer& out, const MbSpaceInstance* instance);

private:
    MbSpaceItem* m_spaceItem = nullptr; // one reference
    MbPlacement3D m_placement;
};
