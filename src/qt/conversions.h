#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <string>

#include "secret/secret_memory.h"
#include "ui/geometry.h"

class QLineEdit;
class QWidget;

namespace merkbox::qt {

// The core keeps text in UTF-8.
inline QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string toStdString(const QString& text) {
    return text.toStdString();
}

// The text a box's widget hands over, which may be a password: neither the copy nor what the
// conversion passed through is left in memory.
secret::WipedText toWipedText(const QString& text);
// Overwrites the text's buffer if it is the only holder of it, then empties the text.
void wipe(QString& text);
// Gives the line edit its new text and wipes the buffer of the old one, which it held alone.
void setTextWiping(QLineEdit& edit, const QString& text);

int pixels(int twips);
QRect pixelRect(const ui::Geometry& geometry);

// Colours are written &H00BBGGRR: red in the low byte, blue in the high one.
QColor toQColor(std::uint32_t color);

// Paints the widget's text and background in the given colours; an absent colour keeps the
// widget's own.
void applyColors(QWidget& widget, const ui::Color& foreColor, const ui::Color& backColor);
// An empty font name keeps the widget's default font.
void applyFont(QWidget& widget, const ui::Font& font);

// The program's pictures are Qt resources under :/images; a missing one gives an empty image,
// so a button without its picture still works.
QIcon iconFor(const std::string& picture);
// The picture drawn at the given size, keeping its proportions.
QPixmap pixmapFor(const std::string& picture, QSize size);

}  // namespace merkbox::qt
