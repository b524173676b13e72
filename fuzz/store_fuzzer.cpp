// libFuzzer's entry: hostile bytes for the store and the vault. The first byte picks the mode;
// fuzz_input.h describes each mode's layout.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using merkbox::fuzz::Mode;
    merkbox::fuzz::InputReader input(data, size);
    const auto mode = static_cast<Mode>(input.byte() % merkbox::fuzz::kModeCount);
    switch (mode) {
        case Mode::StoreFile:
        case Mode::StoreImage:
        case Mode::StoreScript:
            merkbox::fuzz::fuzzStore(mode, input);
            break;
        case Mode::Verifier:
            merkbox::fuzz::fuzzVerifier(input);
            break;
        case Mode::Sealed:
            merkbox::fuzz::fuzzSealed(input);
            break;
    }
    return 0;
}
