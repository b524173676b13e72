/*
 * Checks how the vault and the data key seal and open secrets. A verifier carries a format tag and
 * a cost; the password record may add a list MAC after it, and a vault unlocks only when the
 * trimmed typed password matches. Tampered, relabelled, oversized or malformed verifiers must be
 * refused as Damaged. Sealed values are bound to their entry and field numbers and padded to
 * 32-byte blocks, and first-format seals and verifiers still open.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/data_key.h"
#include "store/store_error.h"
#include "store/vault.h"
#include "store/verifier.h"
#include "support/case_name.h"
#include "support/store_fixture.h"

namespace merkbox::testing {
namespace {

using store::DataKey;
using store::StoreErrorCause;
using store::Vault;

// A fixed 32-character list MAC; the tests only need it to come back unchanged from
// parsePasswordRecord.
const std::string kMac(32, 'm');

TEST(VaultTest, ProductionCostResistsGuessingAndTheCeilingIsFourTimesIt) {
    // At least 3 passes and at least 256 << 20 = 268435456 bytes of memory. The ceiling is exactly
    // four times both values.
    EXPECT_GE(store::productionCost().passes, 3u);
    EXPECT_GE(store::productionCost().memoryBytes, std::size_t{256} << 20);
    EXPECT_EQ(store::costCeiling().passes, 4 * store::productionCost().passes);
    EXPECT_EQ(store::costCeiling().memoryBytes, 4 * store::productionCost().memoryBytes);
}

TEST(VaultTest, VerifierRecordsItsCostAndMayCarryTheListMac) {
    const std::string verifier = store::wrapDataKey(DataKey::random(), "Meister", kTestCost);
    // The prefix has 18 characters; costOf reads the cost fields back as kTestCost.
    EXPECT_EQ(verifier.rfind("merkbox-v2$1$8192$", 0), 0u);
    EXPECT_EQ(store::costOf(verifier), kTestCost);
    const std::string record = store::passwordRecordText(verifier, kMac);
    // The password record is the verifier followed by "$l1." and the encoded MAC.
    EXPECT_EQ(record.rfind(verifier + "$l1.", 0), 0u);
    for (const std::string& text : {verifier, record}) {
        EXPECT_TRUE(Vault::isVerifier(text));
        EXPECT_TRUE(Vault::opens(text, "Meister"));
        Vault vault;
        ASSERT_TRUE(vault.unlock(text, "Meister"));
        // Every write compares the stored verifier with this one, whatever the MAC.
        EXPECT_EQ(vault.verifier(), verifier);
    }
    EXPECT_EQ(store::parsePasswordRecord(record).listMac, kMac);
    EXPECT_EQ(store::parsePasswordRecord(verifier).listMac, std::nullopt);
    EXPECT_FALSE(Vault::isVerifier("#"));
}

// Stores of the first format keep opening: their verifier had another tag and no MAC beside it.
TEST(VaultTest, AFirstFormatVerifierOpensToItsKey) {
    const DataKey key = DataKey::random();
    const std::string sealed = key.seal("4711", 1, 2);
    const std::string verifier = wrapInFirstFormat(key, "Meister", kTestCost);
    ASSERT_EQ(verifier.rfind("merkbox-v1$1$8192$", 0), 0u);
    EXPECT_EQ(store::costOf(verifier), kTestCost);
    for (const std::string& text : {verifier, store::passwordRecordText(verifier, kMac)}) {
        Vault vault;
        // The typed password has blanks around it and still opens, because only trimmed texts are
        // compared.
        ASSERT_TRUE(vault.unlock(text, " Meister "));
        EXPECT_EQ(vault.key().unseal(sealed, 1, 2), "4711");
        EXPECT_FALSE(Vault::opens(text, "Meisterin"));
    }
}

// name labels the case; stored is wrapped into the verifier, typed is tried against it, and opens
// is the expected result.
struct PasswordCheck {
    std::string name;
    std::string stored;
    std::string typed;
    bool opens;
};

// The quotes make leading and trailing blanks and tabs visible in failure messages.
void PrintTo(const PasswordCheck& check, std::ostream* out) {
    *out << '"' << check.stored << "\" typed as \"" << check.typed << '"';
}

class VaultPasswordTest : public ::testing::TestWithParam<PasswordCheck> {};

// opens and unlock must agree, and unlocked() must reflect the result. "   " against " " opens
// because both trim to empty, while "\tMeister" fails because a tab is not trimmed.
TEST_P(VaultPasswordTest, OpensExactlyWhenTheTrimmedTextsAreEqual) {
    const std::string verifier =
        store::wrapDataKey(DataKey::random(), GetParam().stored, kTestCost);
    EXPECT_EQ(Vault::opens(verifier, GetParam().typed), GetParam().opens);
    Vault other;
    EXPECT_EQ(other.unlock(verifier, GetParam().typed), GetParam().opens);
    EXPECT_EQ(other.unlocked(), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, VaultPasswordTest,
    ::testing::Values(PasswordCheck{"Same", "Meister", "Meister", true},
                      PasswordCheck{"TypedWithBlanksAround", "Meister", "  Meister ", true},
                      PasswordCheck{"StoredWithBlanksAround", " Meister  ", "Meister", true},
                      PasswordCheck{"OtherCase", "Meister", "meister", false},
                      PasswordCheck{"OneCharacterMore", "Meister", "Meister2", false},
                      PasswordCheck{"OnlyBlanksTyped", "Meister", "   ", false},
                      PasswordCheck{"BlanksForBlanks", "   ", " ", true},
                      PasswordCheck{"BlankInside", "Mei ster", "Meister", false},
                      PasswordCheck{"NonAsciiCharacters", "Grüße€", "Grüße€", true},
                      PasswordCheck{"TabIsNoBlank", "Meister", "\tMeister", false}),
    CaseName());

TEST(DataKeyTest, SealedValuesOpenOnlyForTheirEntryAndFieldUnderTheirKey) {
    const DataKey key = DataKey::random();
    const std::string sealed = key.seal("4711", 7, 2);
    EXPECT_EQ(sealed.rfind("merkbox-s2$", 0), 0u);
    EXPECT_EQ(sealed.find("4711"), std::string::npos);
    // Sealing the same value twice gives different text, so the sealing is randomized.
    EXPECT_NE(key.seal("4711", 7, 2), sealed);
    EXPECT_EQ(key.unseal(sealed, 7, 2), "4711");
    EXPECT_EQ(key.unseal(key.seal("", 1, 1), 1, 1), "");
    // Each single change of field number, entry number or key must break the seal.
    EXPECT_EQ(causeOf([&] { key.unseal(sealed, 7, 1); }), StoreErrorCause::SealBroken);
    EXPECT_EQ(causeOf([&] { key.unseal(sealed, 8, 2); }), StoreErrorCause::SealBroken);
    EXPECT_EQ(causeOf([&] { DataKey::random().unseal(sealed, 7, 2); }),
              StoreErrorCause::SealBroken);
    EXPECT_FALSE(store::isFirstFormatSeal(sealed));
}

// The stored length tells at most which block of 32 bytes a value fills.
TEST(DataKeyTest, PaddingHidesTheLengthWithinABlock) {
    const DataKey key = DataKey::random();
    // Lengths 0, 1 and 31 seal to the same size, while 32 grows; a 32-byte value still
    // round-trips.
    const std::size_t one = key.seal("1", 1, 2).size();
    EXPECT_EQ(key.seal(std::string(31, '9'), 1, 2).size(), one);
    EXPECT_EQ(key.seal("", 1, 2).size(), one);
    EXPECT_GT(key.seal(std::string(32, '9'), 1, 2).size(), one);
    EXPECT_EQ(key.unseal(key.seal(std::string(32, '9'), 1, 2), 1, 2), std::string(32, '9'));
}

TEST(DataKeyTest, FirstFormatSealsOpenInTheirFieldWhateverTheEntry) {
    const DataKey key = DataKey::random();
    const std::string sealed = sealInFirstFormat(key, "DE00 1234", 1);
    EXPECT_TRUE(store::isFirstFormatSeal(sealed));
    EXPECT_EQ(key.unseal(sealed, 1, 1), "DE00 1234");
    // Entry 99 opens too, because first-format seals are bound only to their field.
    EXPECT_EQ(key.unseal(sealed, 99, 1), "DE00 1234");
    EXPECT_EQ(causeOf([&] { key.unseal(sealed, 1, 2); }), StoreErrorCause::SealBroken);
    // The tag is authenticated with the value: relabelled, it opens as neither format.
    std::string relabelled = sealed;
    // Replaces the first ten characters, the tag, and keeps the authenticated rest.
    relabelled.replace(0, 10, "merkbox-s2");
    EXPECT_EQ(causeOf([&] { key.unseal(relabelled, 1, 1); }), StoreErrorCause::SealBroken);
}

TEST(DataKeyTest, AlteredSealedValueIsRefused) {
    const DataKey key = DataKey::random();
    const std::string sealed = key.seal("DE00 1234 5678", 3, 1);
    // Starts at 11, the length of "merkbox-s2$", so every character after the tag is altered once;
    // swapping A and B always changes the character.
    for (std::size_t i = 11; i < sealed.size(); ++i) {
        std::string altered = sealed;
        altered[i] = altered[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(causeOf([&] { key.unseal(altered, 3, 1); }), StoreErrorCause::SealBroken)
            << "position " << i;
    }
    // Plain text, a bare tag, an unknown tag, a trailing "$" and a seal cut to 40 characters must
    // all be refused.
    for (const std::string& text :
         {std::string("DE00 1234 5678"), std::string("merkbox-s2$"), std::string("merkbox-s3$AA"),
          sealed + "$", sealed.substr(0, 40)}) {
        EXPECT_EQ(causeOf([&] { key.unseal(text, 3, 1); }), StoreErrorCause::SealBroken);
    }
}

TEST(VaultTest, LockedVaultHasNoKeyNorVerifier) {
    Vault vault;
    // A locked vault throws VaultLocked from key() and replaceVerifier, and its verifier reads
    // empty.
    EXPECT_EQ(causeOf([&] { vault.key(); }), StoreErrorCause::VaultLocked);
    unlockWithNewKey(vault, "pw");
    EXPECT_TRUE(vault.unlocked());
    vault.lock();
    EXPECT_FALSE(vault.unlocked());
    EXPECT_EQ(vault.verifier(), "");
    EXPECT_EQ(causeOf([&] { vault.key(); }), StoreErrorCause::VaultLocked);
    EXPECT_EQ(causeOf([&] { vault.replaceVerifier("x"); }), StoreErrorCause::VaultLocked);
}

TEST(VaultTest, TamperedOrHostileVerifiersAreRefused) {
    const std::string verifier = store::wrapDataKey(DataKey::random(), "pw", kTestCost);
    std::string flipped = verifier;
    // Flipping the last character must fail authentication.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(Vault::opens(flipped, "pw"));
    // The cost is authenticated too: a lowered one does not open.
    std::string cheaper = verifier;
    cheaper.replace(cheaper.find("$8192$"), 6, "$8193$");
    EXPECT_FALSE(Vault::opens(cheaper, "pw"));
    // So is the format: taken back to the first one, whose stores had no list MAC, it does not
    // open, so that a MAC cut off cannot pass for a store of the first format.
    std::string earlier = verifier;
    earlier.replace(0, 10, "merkbox-v1");
    EXPECT_TRUE(Vault::isVerifier(earlier));
    EXPECT_FALSE(Vault::opens(earlier, "pw"));
    // Drops the 18-character tag and cost prefix, leaving the part after the cost fields to graft
    // onto hostile prefixes.
    const std::string rest = verifier.substr(18);
    // The record with an empty verifier starts with "$l1.", so mac becomes "l1." plus the encoded
    // MAC.
    const std::string mac = store::passwordRecordText("", kMac).substr(1);
    for (const std::string& hostile : {
             std::string("merkbox-v1$1$8192$$$"),
             "merkbox-v3$1$8192$" + rest,
             std::string("merkbox-v1$1$99999999999999$a$b$c"),
             "merkbox-v1$0$8192$" + rest,
             // Above the ceiling: every try would stall.
             "merkbox-v1$13$8192$" + rest,
             "merkbox-v1$1$1073741825$" + rest,
             std::string("pw"),
             std::string(""),
             verifier + "$" + mac + "$" + mac,
             verifier + "$l2." + mac.substr(3),
             verifier + "$l1." + mac.substr(4),
             verifier + "$",
         }) {
        // For these texts opens throws Damaged instead of returning false, and isVerifier rejects
        // them. The list covers empty fields, unknown tags, a zero or oversized cost, a doubled
        // MAC, a wrong MAC tag, a cut MAC and a trailing "$".
        EXPECT_EQ(causeOf([&] { Vault::opens(hostile, "pw"); }), StoreErrorCause::Damaged)
            << hostile;
        EXPECT_FALSE(Vault::isVerifier(hostile)) << hostile;
    }
}

TEST(VaultTest, TrimRemovesOnlySpaces) {
    // Only space characters are removed from either end; tabs and inner spaces stay.
    EXPECT_EQ(store::trimBlanks("  a b  "), "a b");
    EXPECT_EQ(store::trimBlanks("   "), "");
    EXPECT_EQ(store::trimBlanks("\ta\t"), "\ta\t");
}

}  // namespace
}  // namespace merkbox::testing
