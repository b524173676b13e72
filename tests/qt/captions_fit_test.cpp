#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <string>
#include <vector>

#include "desktop/desktop_setup.h"
#include "qt_program_fixture.h"

// Every caption of every window is drawn whole: no label, check box, button or frame cuts off its
// text in the font it is drawn in, and no check box its box. CTest runs these cases at 100 % and,
// under QT_SCALE_FACTOR=2, at 200 %, as the program's pictures are taken.

namespace merkbox::testing {
namespace {

// A part that a widget draws, a caption or a check box's box: the room it needs and the room the
// widget has for it, in pixels.
struct DrawnPart {
    QString what;
    QSizeF needed;
    QSizeF available;
};

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Qt's push button keeps this gap between its icon and its text.
constexpr int kIconTextSpacing = 4;

QSizeF neededIn(const QWidget& widget, const QRect& room, int flags, const QString& text) {
    return QFontMetricsF(widget.font()).boundingRect(QRectF(room), flags, text).size();
}

std::vector<DrawnPart> labelParts(const QLabel& label) {
    if (label.text().isEmpty()) {
        return {};
    }
    int flags = static_cast<int>(label.alignment());
    if (label.wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    const QRect room = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    return {
        {quoted(label.text()), neededIn(label, room, flags, label.text()), QSizeF(room.size())}};
}

// What the style is told of a check box or push button when it places its indicator, icon
// and text.
QStyleOptionButton styleOptionOf(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

// A check box draws its box and its caption; the box must not be cut off by a low control.
std::vector<DrawnPart> checkBoxParts(const QCheckBox& box) {
    const QStyleOptionButton option = styleOptionOf(box);
    const QRect indicator =
        box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    return {{QStringLiteral("its box"), QSizeF(indicator.size()),
             QSizeF(indicator.intersected(box.rect()).size())},
            {quoted(box.text()), neededIn(box, room, flags, box.text()), QSizeF(room.size())}};
}

std::vector<DrawnPart> buttonParts(const QPushButton& button) {
    if (button.text().isEmpty()) {
        return {};
    }
    const QStyleOptionButton option = styleOptionOf(button);
    QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    if (!button.icon().isNull()) {
        room.setLeft(room.left() + button.iconSize().width() + kIconTextSpacing);
    }
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    return {
        {quoted(button.text()), neededIn(button, room, flags, button.text()), QSizeF(room.size())}};
}

// A frame's caption stands on its top edge where the style puts it, and runs from there to the
// frame's right edge at most.
std::vector<DrawnPart> frameParts(const QGroupBox& frame) {
    if (frame.title().isEmpty()) {
        return {};
    }
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.textAlignment = frame.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    QRect room = frame.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                               QStyle::SC_GroupBoxLabel, &frame);
    room.setRight(frame.rect().right());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    return {
        {quoted(frame.title()), neededIn(frame, room, flags, frame.title()), QSizeF(room.size())}};
}

// The parts of the widget that carry a caption or a mark; none where there is no caption.
std::vector<DrawnPart> drawnParts(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return labelParts(*label);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        return checkBoxParts(*box);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return buttonParts(*button);
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frameParts(*frame);
    }
    return {};
}

std::string sizeText(const QSizeF& size) {
    return QStringLiteral("%1 x %2 px")
        .arg(size.width(), 0, 'f', 1)
        .arg(size.height(), 0, 'f', 1)
        .toStdString();
}

class QtCaptionsFitTest : public QtProgramTest {
  protected:
    QtCaptionsFitTest() {
        app::setUpDesktop(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    // One line per caption or check box of the window that does not fit, naming the control, the
    // part cut off, the room it needs and the room it has.
    std::vector<std::string> captionsCutOff(const ui::Form& form) const {
        std::vector<std::string> cutOff;
        for (const ui::Control* control : form.controls()) {
            const QWidget* widget = host.widgetFor(*control);
            if (widget == nullptr) {
                continue;
            }
            for (const DrawnPart& part : drawnParts(*widget)) {
                if (part.needed.width() > part.available.width() ||
                    part.needed.height() > part.available.height()) {
                    cutOff.push_back(form.name() + "." + control->name() + " " +
                                     part.what.toStdString() + " needs " + sizeText(part.needed) +
                                     ", has " + sizeText(part.available));
                }
            }
        }
        return cutOff;
    }

    void expectEveryCaptionFits(const ui::Form& form) const {
        const std::vector<std::string> cutOff = captionsCutOff(form);
        std::string report;
        for (const std::string& line : cutOff) {
            report += "\n  " + line;
        }
        EXPECT_TRUE(cutOff.empty()) << "at scale " << scale() << ", cut off:" << report;
    }

    static double scale() { return qApp->devicePixelRatio(); }
};

TEST_F(QtCaptionsFitTest, EveryWindowShowsItsCaptionsWhole) {
    showEveryWindow();
    for (ui::Form* form : everyWindow()) {
        SCOPED_TRACE(form->name());
        ASSERT_NE(host.windowFor(*form), nullptr);
        expectEveryCaptionFits(*form);
    }
}

// The main window changes captions while an entry is edited, and counts the entries.
TEST_F(QtCaptionsFitTest, TheMainWindowShowsItsChangingCaptionsWhole) {
    startUnlocked({{"Girokonto", "DE12 3456", "4711"}, {"Mail", "anna", "geheim"}});
    const struct {
        const char* state;
        std::vector<const ui::Control*> clicks;
        bool editing;
    } states[] = {
        {"viewing", {}, false},
        {"new entry", {&merkbox().Command4}, true},
        {"changing the shown entry", {&merkbox().Command6, &merkbox().Command5}, true},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.state);
        for (const ui::Control* control : state.clicks) {
            QTest::mouseClick(host.widgetFor(*control), Qt::LeftButton);
        }
        ASSERT_EQ(host.widgetFor(merkbox().Command6)->isVisible(), state.editing);
        expectEveryCaptionFits(merkbox());
    }
}

}  // namespace
}  // namespace merkbox::testing
