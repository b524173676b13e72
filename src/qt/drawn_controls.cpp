#include "drawn_controls.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "conversions.h"

namespace merkbox::qt {

ShapeWidget::ShapeWidget(QWidget* parent, std::optional<QColor> fill, std::optional<QColor> edge)
    : QWidget(parent), fill_(fill), edge_(edge) {
    // Decoration only: clicks go through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (fill_) {
        painter.fillRect(rect(), *fill_);
    }
    // A shape given no colour at all is still drawn, as an outline in the text colour.
    std::optional<QColor> edge = edge_;
    if (!edge && !fill_) {
        edge = palette().color(QPalette::WindowText);
    }
    if (edge) {
        painter.setPen(*edge);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

LineWidget::LineWidget(QWidget* parent, const ui::Geometry& geometry, std::optional<QColor> color)
    : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPoint from(pixels(geometry.left), pixels(geometry.top));
    QPoint to(pixels(geometry.left + geometry.width), pixels(geometry.top + geometry.height));
    // The box includes both end points, so even a level line is one pixel high.
    QRect box(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
              std::abs(to.x() - from.x()) + 1, std::abs(to.y() - from.y()) + 1);
    setGeometry(box);
    from_ = from - box.topLeft();
    to_ = to - box.topLeft();
}

void LineWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(color_.value_or(palette().color(QPalette::WindowText)));
    painter.drawLine(from_, to_);
}

}  // namespace merkbox::qt
