#pragma once

#include <cstddef>
#include <string>

#include "store/record_source.h"
#include "ui/controls.h"

namespace merkbox::main_window {

// The count label's text for n names in the list.
std::string countLabelText(std::size_t count);

enum class FirstMove { Skip, MoveFirst };

// Refills the entry list with the name of every record in table order and sets the count label.
// Start-up skips the move to the first record, since its Refresh has just made it current.
// Failing operations are skipped as their callers' error mode asks; a record set that cannot be
// walked ends the filling with what the list holds by then. A record whose name has no value
// gets no item. Afterwards no item is selected and the record set stands past its end.
void refillEntryList(ui::ComboBox& list, ui::Label& countLabel, store::RecordSource& entries,
                     FirstMove firstMove);

}  // namespace merkbox::main_window
