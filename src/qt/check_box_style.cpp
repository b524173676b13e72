#include "check_box_style.h"

#include <QCheckBox>
#include <QProxyStyle>
#include <algorithm>

namespace merkbox::qt {

namespace {

class FittingBoxStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget != nullptr) {
            // Kept square: the box shrinks in both directions.
            return std::min(size, widget->height());
        }
        return size;
    }
};

}  // namespace

void fitBoxToHeight(QCheckBox& box) {
    // The widget does not own a style set on it, so the style lives as its child.
    auto* style = new FittingBoxStyle;
    style->setParent(&box);
    box.setStyle(style);
}

}  // namespace merkbox::qt
