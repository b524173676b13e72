#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

class InformationWindowTest : public UnlockedWindowTest {
  protected:
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        startWith({{"Bank", "1", "2"}});
    }

    info_window::Merkboxhilfe& information() { return windows().information; }
};

TEST_F(InformationWindowTest, ShowsTheVersionTheMakersLinesAndTheHelpText) {
    merkbox().Command7.click();
    auto& window = information();
    EXPECT_EQ(window.caption(), "Merkbox");
    EXPECT_EQ(window.Label1.caption(), "Informationen zum Programm");
    EXPECT_EQ(window.Label3.caption().rfind(" Version 1.0.7", 0), 0u);
    EXPECT_EQ(window.Command1.toolTip(), " Fenster schließen ");
    // Five contact lines, each but the last ended by carriage return and line feed.
    const std::string& contact = window.Label2.caption();
    std::size_t breaks = 0;
    for (std::size_t at = contact.find("\r\n"); at != std::string::npos;
         at = contact.find("\r\n", at + 2)) {
        ++breaks;
    }
    EXPECT_EQ(breaks, 4u);
    EXPECT_NE(contact.substr(contact.size() - 2), "\r\n");
}

TEST_F(InformationWindowTest, HelpTextIsReadOnlyProseAboutMerkboxAlone) {
    merkbox().Command7.click();
    const ui::TextBox& help = information().Text1;
    EXPECT_TRUE(help.readOnly);
    EXPECT_TRUE(help.multiLine);
    const std::string& text = help.text();
    EXPECT_EQ(text.rfind("\r\n", 0), 0u) << "starts with an empty line";
    for (const char* quoted :
         {"Haftungsausschluss:", "\"Neuer Eintrag\"", "\"PIN / ID in Klartext\"",
          "\"Daten ändern\"", "\"Eintrag löschen\"", "12 Zeichen", "Merkbox"}) {
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    }
    // Every line break is a carriage return and line feed.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        EXPECT_EQ(text[at - 1], '\r');
    }
    // The sections come in their order.
    EXPECT_LT(text.find("Tresor"), text.find("Haftungsausschluss:"));
    EXPECT_LT(text.find("Haftungsausschluss:"), text.find("Erste Schritte"));
    EXPECT_LT(text.find("Erste Schritte"), text.find("\"Neuer Eintrag\""));
    EXPECT_LT(text.find("\"Neuer Eintrag\""), text.find("\"PIN / ID in Klartext\""));
    EXPECT_LT(text.find("\"PIN / ID in Klartext\""), text.find("\"Eintrag löschen\""));
    EXPECT_EQ(text.find("Passwort-Safe"), std::string::npos);
}

TEST_F(InformationWindowTest, ClosingAndReopeningBuildsTheLabelsAgainAlike) {
    merkbox().Command7.click();
    const std::string contact = information().Label2.caption();
    const std::string version = information().Label3.caption();
    information().Command1.click();
    EXPECT_FALSE(information().loaded());
    EXPECT_TRUE(merkbox().acceptsInput());
    merkbox().Command7.click();
    EXPECT_EQ(information().Label2.caption(), contact);
    EXPECT_EQ(information().Label3.caption(), version);
}

TEST_F(InformationWindowTest, LeavesTheMainWindowUsableAndOpensOnlyOnce) {
    merkbox().Command7.click();
    EXPECT_FALSE(host.isModal(information()));
    information().Label3.setCaption("geändert");
    merkbox().Command7.click();
    // Brought to the front again, not loaded anew.
    EXPECT_EQ(information().Label3.caption(), "geändert");
    EXPECT_EQ(host.log, (std::vector<std::string>{"show: Merkboxhilfe", "show: Merkboxhilfe"}));
    merkbox().Command4.click();
    EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
}

}  // namespace
}  // namespace merkbox::testing
