#include "desktop/desktop_setup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace merkbox::app {

void setUpDesktop(QApplication& application) {
    QApplication::setApplicationName("Merkbox");
    // A Wayland desktop finds the program's menu entry and icon for its windows by this name.
    QApplication::setDesktopFileName("merkbox");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Owned by the application, which keeps using it until it ends.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::German), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }

    // Liberation Sans has Arial's metrics; the old bitmap fonts have no Linux counterpart.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Small Fonts", "Liberation Sans Narrow");
}

}  // namespace merkbox::app
