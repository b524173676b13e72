#pragma once

#include "fuzz_input.h"

namespace merkbox::fuzz {

// The store modes: lay out the store's folder from the input, open it as the program starts,
// and walk it.
void fuzzStore(Mode mode, InputReader& input);

// The vault modes: a verifier and a password; a sealed value of an entry's field under an
// unlocked vault.
void fuzzVerifier(InputReader& input);
void fuzzSealed(InputReader& input);

}  // namespace merkbox::fuzz
