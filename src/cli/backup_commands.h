#pragma once

#include <ostream>
#include <string>

#include "store/engine.h"

namespace merkbox::cli {

// Lists the store's generations, newest first, one per line: file name, date and time, number
// of entries, read with the database key alone. Returns the exit code.
int listBackups(store::Engine& engine, std::ostream& out, std::ostream& err);

// Puts the generation named as listed in the store's place, the store becoming a generation
// first. Returns the exit code.
int restoreBackup(store::Engine& engine, const std::string& name, std::ostream& out,
                  std::ostream& err);

}  // namespace merkbox::cli
