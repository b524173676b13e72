#include "conversions.h"
#include "secret/secret_memory.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace merkbox::qt {

namespace {

QString imagePath(const std::string& picture) {
    if (picture.empty()) {
        return {};
    }
    for (const char* suffix : {".png", ".svg"}) {
        QString path = QStringLiteral(":/images/") + toQString(picture) + QLatin1String(suffix);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}

}  // namespace

secret::WipedText toWipedText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    secret::WipedText copy(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // The array is this function's alone; growing it to its capacity does not move it.
    utf8.resize(utf8.capacity());
    secret::wipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return copy;
}

void wipe(QString& text) {
    if (text.isDetached()) {
        text.resize(text.capacity());
        secret::wipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void setTextWiping(QLineEdit& edit, const QString& text) {
    // Shares the line edit's buffer until the line edit lets go of it.
    QString old = edit.text();
    edit.setText(text);
    wipe(old);
}

int pixels(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / ui::kTwipsPerPixel));
}

QRect pixelRect(const ui::Geometry& geometry) {
    return QRect(pixels(geometry.left), pixels(geometry.top), pixels(geometry.width),
                 pixels(geometry.height));
}

QColor toQColor(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

void applyColors(QWidget& widget, const ui::Color& foreColor, const ui::Color& backColor) {
    if (!foreColor && !backColor) {
        return;
    }
    QPalette palette = widget.palette();
    if (foreColor) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, toQColor(*foreColor));
        }
    }
    if (backColor) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            palette.setColor(role, toQColor(*backColor));
        }
        widget.setAutoFillBackground(true);
    }
    widget.setPalette(palette);
}

void applyFont(QWidget& widget, const ui::Font& font) {
    if (font.name.empty()) {
        return;
    }
    QFont qfont = widget.font();
    qfont.setFamily(toQString(font.name));
    if (font.points > 0) {
        qfont.setPointSizeF(font.points);
    }
    qfont.setBold(font.bold);
    widget.setFont(qfont);
}

QIcon iconFor(const std::string& picture) {
    QString path = imagePath(picture);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QPixmap pixmapFor(const std::string& picture, QSize size) {
    return iconFor(picture).pixmap(size);
}

}  // namespace merkbox::qt
