#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>
#include <optional>

#include "ui/geometry.h"

namespace merkbox::qt {

// A rectangle without behaviour: filled when it has a fill colour, outlined when it has an edge
// colour.
class ShapeWidget : public QWidget {
  public:
    ShapeWidget(QWidget* parent, std::optional<QColor> fill, std::optional<QColor> edge);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> fill_;
    std::optional<QColor> edge_;
};

// A straight line from the geometry's top left by its width and height, which may be negative
// or zero; the widget covers just the line's bounding box.
class LineWidget : public QWidget {
  public:
    LineWidget(QWidget* parent, const ui::Geometry& geometry, std::optional<QColor> color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_;
    QPoint to_;
    std::optional<QColor> color_;
};

}  // namespace merkbox::qt
