#pragma once

#include <string_view>

#include "store/store_error.h"
#include "store/vault.h"

namespace merkbox::fuzz {

// A broken promise of the store or the vault: ends the run so that libFuzzer keeps the input.
// The message names the promise only, never a value that came from the input.
[[noreturn]] void broken(const char* promise);

// Runs one step; a StoreError is what hostile bytes are expected to give. Anything else escapes
// and is a finding.
template <typename Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const store::StoreError&) {
    }
}

// What the fuzzer lets a verifier cost. The vault allows up to 1 GiB and 12 passes, which would
// turn every such input into a seconds-long run; the vault's own parser still sees them all.
inline constexpr store::KdfCost kCheapestCost{1, 8192};
inline constexpr store::KdfCost kDearestCost{3, 256 * 1024};

// Whether a text that Vault::isVerifier accepts asks for no more than kDearestCost. Reads the
// cost fields itself, so that nothing expensive runs before the answer.
bool isCheapVerifier(std::string_view verifier);

}  // namespace merkbox::fuzz
