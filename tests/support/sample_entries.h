#pragma once

#include "support/store_fixture.h"

namespace merkbox::testing {

// Entries that the window and reliability tests plant in their stores.
inline const Entry kBank{"Bank", "DE00 1234", "4711"};
inline const Entry kMail{"Mail", "anna@example.org", "geheim"};
inline const Entry kClub{"Club", "7", "x"};

}  // namespace merkbox::testing
