#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace merkbox::testing {

// One of the program's pictures, straight from the resources.
inline QIcon programPicture(const QString& name) {
    return QIcon(QStringLiteral(":/images/%1.svg").arg(name));
}

// What an icon draws at the given size, in a form two drawings can be compared in.
inline QImage drawing(const QIcon& icon, QSize size = QSize(16, 16)) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 128) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace merkbox::testing
