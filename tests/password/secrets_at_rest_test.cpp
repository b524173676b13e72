#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

const std::string kMaster = "Tür-Schloß 9";
const std::vector<std::string> kSecrets = {"DE44500105175407324931", "Pin-9876-Zz"};

std::string utf16(const std::string& utf8, bool bigEndian) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[at++]);
        int extra = byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        unsigned code = extra == 0 ? byte : byte & (0x3F >> extra);
        for (; extra > 0; --extra) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
        }
        char high = static_cast<char>(code >> 8);
        char low = static_cast<char>(code & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

class SecretsAtRestTest : public WindowsTest {};

TEST_F(SecretsAtRestTest, NoFileHoldsTheMasterPasswordOrASecret) {
    start();
    type(startform().Text1, kMaster);
    type(startform().Text2, kMaster);
    host.answer(ui::Answer::Yes);
    startform().Command3.click();
    ASSERT_TRUE(merkbox().enabled());
    store::RecordSet& entries = merkbox().Daten1.Recordset();
    entries.AddNew();
    entries.Fields(0).SetValue("Bank");
    entries.Fields(1).SetValue(kSecrets[0]);
    entries.Fields(2).SetValue(kSecrets[1]);
    entries.Update();
    EXPECT_THROW(merkbox().Command1.click(), ui::ProgramEnded);
    restart();

    std::vector<std::string> needles = {kMaster, "Schloß"};
    needles.insert(needles.end(), kSecrets.begin(), kSecrets.end());
    for (const std::string& file : filesIn(".")) {
        const std::string bytes = fileBytes(file);
        for (const std::string& needle : needles) {
            for (const std::string& form : {needle, utf16(needle, false), utf16(needle, true)}) {
                // The position alone tells where it leaked without printing the secret.
                EXPECT_EQ(bytes.find(form), std::string::npos) << file;
            }
        }
    }

    // And the right password still opens everything.
    type(frage().Textpwfrage, kMaster);
    frage().Command3.click();
    EXPECT_EQ(merkbox().Text5.text(), kSecrets[0]);
    EXPECT_EQ(merkbox().Text4.text(), kSecrets[1]);
}

}  // namespace
}  // namespace merkbox::testing
