// A control of a ribbon group and the image size it shows at each size of its group.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <memory>

class QAction;

namespace Qtitan {

class RibbonGroup;
class RibbonControlPrivate;

// What a control shows while its group has one of the three sizes. A group steps from large to
// small when its page is too narrow for every group at the large size.
class RibbonControlSizeDefinition : public QObject
{
    Q_OBJECT
public:
    enum GroupSize { GroupLarge = 0, GroupMedium = 1, GroupSmall = 2 };
    // Large: a 32-pixel icon in a column of its own; small: a 16-pixel icon, three controls a column.
    enum ControlImageSize { ImageNone = 0, ImageLarge = 1, ImageSmall = 2 };

    explicit RibbonControlSizeDefinition(ControlImageSize imageSize, QObject* parent = nullptr);

    [[nodiscard]] ControlImageSize imageSize() const { return m_imageSize; }
    void setImageSize(ControlImageSize size);

Q_SIGNALS:
    void changed();

private:
    ControlImageSize m_imageSize;
};

// One control of a group: a tool button made for an action, a widget handed in (with or without
// a label), or a separator. The group owns it; an action or menu it shows is never owned.
class RibbonControl : public QWidget
{
    Q_OBJECT
public:
    ~RibbonControl() override;

    [[nodiscard]] RibbonGroup* parentGroup() const;
    // The action of a button control; null for widgets, separators and once the action is gone.
    [[nodiscard]] QAction* defaultAction() const;
    // The tool button of a button control, else null.
    [[nodiscard]] QToolButton* toolButton() const;
    // The widget handed in for a widget control, else null.
    [[nodiscard]] QWidget* contentWidget() const;

    // Expects `size` to be one of the three group sizes; another value gives the large one's.
    [[nodiscard]] RibbonControlSizeDefinition* sizeDefinition(RibbonControlSizeDefinition::GroupSize size) const;
    // The group size the control is laid out for now, and the image size that follows from it.
    [[nodiscard]] RibbonControlSizeDefinition::GroupSize currentSize() const;
    [[nodiscard]] RibbonControlSizeDefinition::ControlImageSize currentImageSize() const;

private:
    explicit RibbonControl(RibbonGroup* group);
    friend class RibbonGroup;
    friend class RibbonGroupPrivate;
    std::unique_ptr<RibbonControlPrivate> d;
};

} // namespace Qtitan
