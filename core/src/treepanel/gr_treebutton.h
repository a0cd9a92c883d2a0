#pragma once

// The small flat buttons of the model-tree panel's title bar, drawn as a style primitive.

#include <QStyle>
#include <QToolButton>

class GrTreeButton : public QToolButton
{
    Q_OBJECT

public:
    explicit GrTreeButton(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The primitive the button draws.
    [[nodiscard]] virtual QStyle::PrimitiveElement primitiveElement() const = 0;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class GrCloseButton : public GrTreeButton
{
    Q_OBJECT

public:
    explicit GrCloseButton(QWidget* parent = nullptr);
    [[nodiscard]] QStyle::PrimitiveElement primitiveElement() const override;
};

class GrArrowButton : public GrTreeButton
{
    Q_OBJECT

public:
    explicit GrArrowButton(QWidget* parent = nullptr);
    [[nodiscard]] QStyle::PrimitiveElement primitiveElement() const override;
};
