#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"
#include "store/record_source.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::main_window {

// The windows the main window opens; they are created beside it and live as long.
struct SecondaryWindows {
    ui::Form& pwfrage;
    ui::Form& pwstartform;
    ui::Form& pwform;
    ui::Form& Merkboxhilfe;
};

// The main window: the entry list, the shown entry, editing, deleting, the plain-text reveal
// and the buttons that open the other windows. It reaches the store through the session, whose
// record sources it shows for the whole run.
class FormMerkbox : public ui::Form {
    session::Session& session_;
    SecondaryWindows windows_;

  public:
    FormMerkbox(ui::Host& host, session::Session& session, SecondaryWindows windows);

    // Decoration, declared first so that it lies behind everything else.
    ui::Shape Shape1{*this, "Shape1"};  // band behind the title
    ui::Shape Shape2{*this, "Shape2"};  // band behind the title
    ui::Line Line1{*this, "Line1"};     // line across the window
    ui::Line Line2{*this, "Line2"};     // line across the window

    ui::Picture Image1{*this, "Image1"};     // the program icon
    ui::Label Label8{*this, "Label8"};       // the maker's name
    ui::Label Label1{*this, "Label1"};       // the title "Merkbox"
    ui::Label Label5{*this, "Label5"};       // heading of the name column
    ui::Label Label6{*this, "Label6"};       // heading of the account number column
    ui::Label Label7{*this, "Label7"};       // heading of the PIN column
    ui::TextBox Text6{*this, "Text6"};       // shows the current entry's name
    ui::TextBox Text5{*this, "Text5"};       // shows its account number or user ID, masked
    ui::TextBox Text4{*this, "Text4"};       // shows its PIN or password, masked
    ui::Label Label2{*this, "Label2"};       // says what the list or the edit boxes are for
    ui::ComboBox Combo1{*this, "Combo1"};    // the entry list; picking an entry shows it
    ui::TextBox Text1{*this, "Text1"};       // edit box of the name, in the list's place
    ui::TextBox Text2{*this, "Text2"};       // edit box of the account number, masked
    ui::TextBox Text3{*this, "Text3"};       // edit box of the PIN, masked
    ui::Button Command6{*this, "Command6"};  // leaves editing
    ui::CheckBox Check1{*this, "Check1"};    // unmasks account numbers and PINs after the check
    ui::Label Label3{*this, "Label3"};       // the count of entries
    ui::Button Command7{*this, "Command7"};  // opens the information window
    ui::Button Command8{*this, "Command8"};  // opens the password-change window
    ui::Button Command4{*this, "Command4"};  // starts a new entry
    ui::Button Command5{*this, "Command5"};  // starts changing the shown entry
    ui::Button Command2{*this, "Command2"};  // saves the entry being edited
    ui::Button Command3{*this, "Command3"};  // deletes the shown entry
    ui::Button Command1{*this, "Command1"};  // ends the program

    // The password frame over the masked columns, with what it holds.
    ui::Frame Frame1{*this, "Frame1"};       // covers the masked boxes until the password is given
    ui::Shape Shape3{*this, "Shape3"};       // border inside the password frame
    ui::Label Label4{*this, "Label4"};       // asks for the password
    ui::TextBox Text7{*this, "Text7"};       // the master password for the reveal
    ui::Button Command9{*this, "Command9"};  // checks that password
    ui::Button Command10{*this, "Command10"};  // closes the frame without a reveal

    // The record sources: entries, and the master password; the session's.
    store::RecordSource& Daten1;
    store::RecordSource& Daten2;

    // The values of `modus`: viewing, changing the shown entry, typing a new entry.
    static constexpr std::int16_t kViewing = 0;
    static constexpr std::int16_t kChanging = 1;
    static constexpr std::int16_t kNewEntry = 2;
    std::int16_t modus = kViewing;
    // The record current when editing began, if any.
    std::optional<store::Bookmark> lesezeichen;
    // The value of `namegetippt` once a key was pressed in the name box; it starts at 0.
    static constexpr std::int16_t kNameTyped = 3;
    std::int16_t namegetippt = 0;

    // Once a password window has opened the vault: the shown entry's secret fields are loaded
    // into both rows and the window takes input. After a lock, an edit goes on as it was left.
    void showUnlocked();
    // A lock: every opened value leaves the boxes, a reveal ends as its close button ends it,
    // and the window takes no input until the master password is given again. An edit stays as
    // typed; only what it still holds unchanged of the entry is taken out, to come back after.
    void forgetOpenedValues();

    // Attempts of the plain-text reveal's password check; kept while the program runs.
    std::int16_t revealAttempts = 0;

    void Form_Load() override;
    void Form_QueryUnload() override;
    void Command1_Click();
    void Combo1_Click();
    void Combo1_Change();

    void Command4_Click();
    void Command5_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();

    void Command7_Click();
    void Command8_Click();

    void Check1_Click();
    void Command9_Click();
    void Command10_Click();

    void Text1_KeyPress(int code);
    void Text2_KeyPress(int code);
    void Text3_KeyPress(int code);
    void Text7_KeyPress(int code);

  protected:
    void design() override;

  private:
    // What became of the edit row on saving.
    enum class SaveResult {
        Stored,
        NothingStored,  // no pending record, or a failure the save skips
        Refused,        // the store refused it; the edit row is back for another try
    };

    // The three steps of a save.
    SaveResult storeEditRow();
    void returnToViewing(std::int16_t savedModus);
    void makeSavedEntryCurrent(std::int16_t savedModus, bool stored);

    struct FieldBox {
        int position;
        ui::TextBox& box;
    };
    // Copies fields of the current entry into boxes, each copy on its own. A field without a
    // value, or a secret that does not open, shows empty, never what the box held before. When
    // the secrets do not open because another copy changed the master password, nothing is
    // shown: the user is told so and the program ends.
    void showFields(std::initializer_list<FieldBox> boxes);
    void copyField(int position, ui::TextBox& box);
    // Shows the current entry in the display row and the edit row.
    void showCurrentEntry();
    // The key rule of the edit boxes: may the entry be saved now?
    void decideSaveButton();
    // Reports a save that did not reach the store.
    void reportFailedSave(const store::StoreError& error);

    // The edit boxes a lock emptied because they held the entry's value unchanged.
    std::vector<FieldBox> refillAfterUnlock_;

    // A start whose store did not open ends with the failure, unless a generation can take the
    // store's place and the user wants it to: then it is restored and the store opened again.
    store::Database openRestoredStore(const store::StoreError& failure);
    // Tells why the start cannot go on, and ends the program.
    [[noreturn]] void endStart(const std::string& text);
};

}  // namespace merkbox::main_window
