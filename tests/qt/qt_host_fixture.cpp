#include "qt_host_fixture.h"

#include <QCoreApplication>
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

void QtHostTest::deleteUnloadedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace merkbox::testing
