#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <ostream>
#include <string>
#include <vector>

#include "picture_drawing.h"

namespace merkbox::testing {
namespace {

// Every picture the windows name.
const std::vector<std::string> kPictureNames = {
    "end",    "information",    "password",   "new_entry",    "change",  "save",
    "delete", "check_password", "hide_frame", "close_window", "merkbox",
};

class QtPictureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QtPictureTest, IsLinkedInAndDrawsAClearShapeAt16Pixels) {
    const QString name = QString::fromStdString(GetParam());
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/images/%1.svg").arg(name)));
    const QIcon icon = programPicture(name);
    ASSERT_FALSE(icon.isNull());
    const QImage image = drawing(icon);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // An unreadable file or a missing SVG plugin draws nothing; a picture fills a good part
    // of its square, and leaves some of it free.
    const int opaque = opaquePixels(image);
    EXPECT_GE(opaque, 16 * 16 / 5);
    EXPECT_LT(opaque, 16 * 16);
    // Sharp at 32 pixels too, for the program picture at the top of the windows.
    EXPECT_EQ(drawing(icon, QSize(32, 32)).size(), QSize(32, 32));
}

INSTANTIATE_TEST_SUITE_P(Pictures, QtPictureTest, ::testing::ValuesIn(kPictureNames),
                         [](const ::testing::TestParamInfo<std::string>& picture) {
                             return picture.param;
                         });

TEST(QtPicturesTest, NoTwoPicturesLookAlike) {
    QSet<QByteArray> seen;
    for (const std::string& name : kPictureNames) {
        SCOPED_TRACE(name);
        const QImage image = drawing(programPicture(QString::fromStdString(name)));
        const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()),
                                image.sizeInBytes());
        EXPECT_FALSE(seen.contains(pixels));
        seen.insert(pixels);
    }
}

}  // namespace
}  // namespace merkbox::testing
