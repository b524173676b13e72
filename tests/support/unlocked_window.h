#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "support/windows_fixture.h"

namespace merkbox::testing {

// The main window as the user has it after giving the master password at the prompt.
class UnlockedWindowTest : public WindowsTest {
  protected:
    // The program gets the engine when one is given, else one keyed like the test stores.
    void startWith(const std::vector<Entry>& entries,
                   std::unique_ptr<store::Engine> engine = nullptr) {
        writeStore("Merkbox.mdb", entries);
        if (engine) {
            restart(std::move(engine));
        } else {
            start();
        }
        giveMasterPassword();
        ASSERT_TRUE(merkbox().enabled());
        host.log.clear();
        host.messages.clear();
    }

    // Types the master password at the start-up prompt and confirms it, as the user does.
    void giveMasterPassword() {
        type(frage().Textpwfrage, kMasterPassword);
        frage().Command3.click();
    }

    // Display row, then edit row.
    std::vector<std::string> rows() {
        auto& window = merkbox();
        return {window.Text6.text(), window.Text5.text(), window.Text4.text(),
                window.Text1.text(), window.Text2.text(), window.Text3.text()};
    }

    // The name of the record the entry record set stands on, or "<none>".
    std::string currentName() {
        try {
            return merkbox().Daten1.Recordset().Fields(0).Value().value_or("<null>");
        } catch (const store::StoreError&) {
            return "<none>";
        }
    }

    void select(const std::string& name) {
        const auto& items = merkbox().Combo1.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == name) {
                merkbox().Combo1.userSelect(static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << "no item " << name;
    }

    // Fills the edit row key by key, as the user types.
    void typeRow(const std::string& name, const std::string& account, const std::string& pin) {
        type(merkbox().Text1, name);
        type(merkbox().Text2, account);
        type(merkbox().Text3, pin);
    }

    // Saves with the given answer to the question.
    void save(ui::Answer answer = ui::Answer::Yes) {
        host.answer(answer);
        merkbox().Command2.click();
    }
};

}  // namespace merkbox::testing
