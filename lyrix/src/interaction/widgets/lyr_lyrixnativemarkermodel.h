#pragma once

// The built-in model of the orientation marker: its colours and materials, and the parts of the
// triad as items of values under integer roles. Building fills the marker's container with ten
// render objects: ball, then for X, Y and Z the cylinder, the cone and the letter.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "interaction/widgets/lyr_widget3dbasic.h"

#include <map>
#include <vector>

namespace LYR {

class Material;
class OrientationMarkerWidget;
class RenderObject;

// One part of the triad.
class LYR_API MarkerWidgetItem
{
public:
    enum ItemType { NoItem = 0, BallItem = 1, AxisCylinderItem = 2, AxisConeItem = 3, AxisLetterItem = 4 };
    enum Role {
        TypeRole = 0,
        NodeKeyRole = 1,
        ColorRole = 2,
        BallRadiusRole = 257,
        MaterialKeyRole = 258,
        CylinderRadiusRole = 259,
        CylinderHeightRole = 260,
        ConeRadiusRole = 261,
        ConeHeightRole = 262,
    };

    explicit MarkerWidgetItem(int type);
    MarkerWidgetItem(const MarkerWidgetItem&) = default;
    MarkerWidgetItem& operator=(const MarkerWidgetItem&) = default;
    virtual ~MarkerWidgetItem();

    // A copy of the value under `role`, or an empty value.
    [[nodiscard]] virtual Variant GetData(int role) const;
    // An equal value under the role changes nothing.
    virtual void SetData(int role, const Variant& value);

    // An int, float or double value read as int; anything else 0.
    [[nodiscard]] int GetItemType() const;
    void SetItemType(int type);
    // NodeKey::ZERO when absent.
    [[nodiscard]] NodeKey GetNodeKey() const;
    void SetNodeKey(NodeKey key);
    // White when absent or not a colour.
    [[nodiscard]] Color GetColor() const;
    void SetColor(const Color& color);
    [[nodiscard]] NodeKey GetMaterialKey() const;
    void SetMaterialKey(NodeKey key);
    // A double, float or int value under `role`; anything else 0.
    [[nodiscard]] double GetDouble(int role) const;

private:
    std::map<int, Variant> m_data;
};

class LYR_API LyrixNativeMarkerModel : public AbstractRenderModel
{
    LYR_OBJECT(LyrixNativeMarkerModel, AbstractRenderModel)

public:
    // With the widget as object parent; four materials that count as used while the model lives.
    explicit LyrixNativeMarkerModel(OrientationMarkerWidget* widget);
    // Gives the materials back (deleting those nobody else uses) and deletes the items.
    ~LyrixNativeMarkerModel() override;

    // Empties the widget's container and the items and builds the triad anew (lyr_Assert
    // "pMarker != nullptr" when the parent is not a marker widget).
    void BuildModel() override;

    // Appends an item not listed yet; the model owns it.
    void AddItem(MarkerWidgetItem* item);
    // The first item whose render object has that key, or null (letters keep no key).
    [[nodiscard]] MarkerWidgetItem* GetItem(const NodeKey& key) const;
    [[nodiscard]] const std::vector<MarkerWidgetItem*>& GetItems() const { return m_items; }
    // Deletes every item.
    void Clear();
    void ItemModified(MarkerWidgetItem* item);

    [[nodiscard]] const Color& GetOriginColor() const { return m_originColor; }
    [[nodiscard]] const Color& GetXColor() const { return m_xColor; }
    [[nodiscard]] const Color& GetYColor() const { return m_yColor; }
    [[nodiscard]] const Color& GetZColor() const { return m_zColor; }

private:
    void BuildMarkerModel();
    RenderObject BuildOriginMarker(MarkerWidgetItem& item);
    RenderObject BuildAxisMarker(MarkerWidgetItem& item);
    RenderObject BuildArrowMarker(MarkerWidgetItem& item);
    RenderObject BuildAxisSymbol(MarkerWidgetItem& item, char letter);
    // The ball, X, Y or Z material of that key (lyr_Assert "false" for another key).
    Material* GetMaterialByKey(const NodeKey& key) const;
    void UpdateMaterials();
    [[nodiscard]] OrientationMarkerWidget* GetMarkerWidget() const;

    Color m_originColor{255, 248, 0, 255};
    Color m_xColor{255, 0, 0, 255};
    Color m_yColor{0, 255, 0, 255};
    Color m_zColor{0, 0, 255, 255};
    Material* m_originMaterial;
    Material* m_xMaterial;
    Material* m_yMaterial;
    Material* m_zMaterial;
    std::vector<MarkerWidgetItem*> m_items;
};

} // namespace LYR
