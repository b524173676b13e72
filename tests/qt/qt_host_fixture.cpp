#include "qt_host_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "ui/form.h"

namespace merkbox::testing {

QtHostTest::QtHostTest() {
    host.setMessageBoxAnswerer([this](const std::string& text, ui::Buttons buttons, ui::Icon) {
        messages.push_back(text);
        return buttons == ui::Buttons::Ok ? ui::Answer::Ok : questionAnswer;
    });
}

QtHostTest::~QtHostTest() {
    if (host.ended()) {
        // Ending the program leaves every event loop and keeps new ones from running until the
        // application's own loop has run once more; the next test needs them.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
}

void QtHostTest::showActive(ui::Form& form) {
    host.show(form, ui::Modality::Modeless);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.windowFor(form)));
}

void QtHostTest::type(QWidget* widget, const QString& text) {
    for (QChar character : text) {
        // Latin-1 letters share their key code with their capital's code point.
        const auto key = static_cast<Qt::Key>(character.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(character), Qt::NoModifier);
    }
}

void chooseFromContextMenu(QWidget* box, QKeySequence::StandardKey entry) {
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              box->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(box, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Each entry names its key after a tab, in the desktop's language.
    const QString key = QKeySequence(entry).toString(QKeySequence::NativeText);
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        if (!key.isEmpty() && action->text().endsWith(QLatin1Char('\t') + key)) {
            chosen = action;
        }
    }
    ASSERT_NE(chosen, nullptr) << key.toStdString();
    ASSERT_TRUE(chosen->isEnabled()) << key.toStdString();
    chosen->trigger();
    menu->close();
}

void QtHostTest::deleteUnloadedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace merkbox::testing
