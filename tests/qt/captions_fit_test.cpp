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
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_setup.h"
#include "qt_program_fixture.h"

// Every caption of every window is drawn whole: no label, check box, button or frame cuts off its
// text in the font it is drawn in. CTest runs these cases at 100 % and, under QT_SCALE_FACTOR=2,
// at 200 %, as the program's pictures are taken.

namespace merkbox::testing {
namespace {

// Where a text is drawn inside its widget, and how much room that text takes there.
struct TextRoom {
    QString text;
    QSizeF needed;
    QSizeF available;
};

// Qt's push button keeps this gap between its icon and its text.
constexpr int kIconTextSpacing = 4;

QSizeF neededIn(const QWidget& widget, const QRect& room, int flags, const QString& text) {
    return QFontMetricsF(widget.font()).boundingRect(QRectF(room), flags, text).size();
}

TextRoom labelRoom(const QLabel& label) {
    int flags = static_cast<int>(label.alignment());
    if (label.wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    const QRect room = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    return {label.text(), neededIn(label, room, flags, label.text()), QSizeF(room.size())};
}

TextRoom checkBoxRoom(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    option.icon = box.icon();
    option.iconSize = box.iconSize();
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    return {box.text(), neededIn(box, room, flags, box.text()), QSizeF(room.size())};
}

TextRoom buttonRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    if (!button.icon().isNull()) {
        room.setLeft(room.left() + button.iconSize().width() + kIconTextSpacing);
    }
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    return {button.text(), neededIn(button, room, flags, button.text()), QSizeF(room.size())};
}

// A frame's caption stands on its top edge where the style puts it, and runs from there to the
// frame's right edge at most.
TextRoom frameRoom(const QGroupBox& frame) {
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
    return {frame.title(), neededIn(frame, room, flags, frame.title()), QSizeF(room.size())};
}

std::optional<TextRoom> roomOf(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return labelRoom(*label);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        return checkBoxRoom(*box);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return buttonRoom(*button);
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frameRoom(*frame);
    }
    return std::nullopt;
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

    // One line per caption of the window that does not fit, naming the control, its text, the
    // room the text needs and the room it has, in pixels.
    std::vector<std::string> captionsCutOff(const ui::Form& form) const {
        std::vector<std::string> cutOff;
        for (const ui::Control* control : form.controls()) {
            const QWidget* widget = host.widgetFor(*control);
            if (widget == nullptr) {
                continue;
            }
            const std::optional<TextRoom> room = roomOf(*widget);
            if (!room || room->text.isEmpty()) {
                continue;
            }
            if (room->needed.width() > room->available.width() ||
                room->needed.height() > room->available.height()) {
                cutOff.push_back(form.name() + "." + control->name() + " \"" +
                                 room->text.toStdString() + "\" needs " + sizeText(room->needed) +
                                 ", has " + sizeText(room->available));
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
