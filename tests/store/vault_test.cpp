#include <gtest/gtest.h>

#include <string>

#include "store/store_error.h"
#include "store/vault.h"
#include "support/case_name.h"
#include "support/store_fixture.h"

namespace merkbox::testing {
namespace {

using store::KdfCost;
using store::StoreErrorCause;
using store::Vault;

// Cheap enough for many checks; the program always uses the production cost.
const KdfCost kTestCost{1, 8192};

TEST(VaultTest, ProductionCostResistsGuessing) {
    EXPECT_GE(store::productionCost().passes, 3u);
    EXPECT_GE(store::productionCost().memoryBytes, std::size_t{256} << 20);
}

TEST(VaultTest, VerifierRecordsTheCostItWasMadeWith) {
    Vault vault;
    std::string verifier = vault.create("Meister", kTestCost);
    EXPECT_EQ(verifier.rfind("merkbox-v1$1$8192$", 0), 0u);
    EXPECT_TRUE(Vault::isVerifier(verifier));
    EXPECT_FALSE(Vault::isVerifier("#"));
}

struct PasswordCheck {
    std::string name;
    std::string stored;
    std::string typed;
    bool opens;
};

void PrintTo(const PasswordCheck& check, std::ostream* out) {
    *out << '"' << check.stored << "\" typed as \"" << check.typed << '"';
}

class VaultPasswordTest : public ::testing::TestWithParam<PasswordCheck> {};

TEST_P(VaultPasswordTest, OpensExactlyWhenTheTrimmedTextsAreEqual) {
    Vault vault;
    std::string verifier = vault.create(GetParam().stored, kTestCost);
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

TEST(VaultTest, SealedValuesOpenOnlyInTheirOwnFieldAndVault) {
    Vault vault;
    vault.create("pw", kTestCost);
    std::string sealed = vault.seal("4711", 2);
    EXPECT_EQ(sealed.find("4711"), std::string::npos);
    EXPECT_NE(vault.seal("4711", 2), sealed);
    EXPECT_EQ(vault.unseal(sealed, 2), "4711");
    EXPECT_EQ(vault.unseal(vault.seal("", 1), 1), "");
    EXPECT_EQ(causeOf([&] { vault.unseal(sealed, 1); }), StoreErrorCause::SealBroken);
    Vault other;
    other.create("pw", kTestCost);
    EXPECT_EQ(causeOf([&] { other.unseal(sealed, 2); }), StoreErrorCause::SealBroken);
}

TEST(VaultTest, AlteredSealedValueIsRefused) {
    Vault vault;
    vault.create("pw", kTestCost);
    std::string sealed = vault.seal("DE00 1234 5678", 1);
    for (std::size_t i = 11; i < sealed.size(); ++i) {
        std::string altered = sealed;
        altered[i] = altered[i] == 'A' ? 'B' : 'A';
        EXPECT_THROW(vault.unseal(altered, 1), store::StoreError) << "position " << i;
    }
    EXPECT_EQ(causeOf([&] { vault.unseal("DE00 1234 5678", 1); }), StoreErrorCause::SealBroken);
}

TEST(VaultTest, LockedVaultNeitherSealsNorUnseals) {
    Vault vault;
    vault.create("pw", kTestCost);
    std::string sealed = vault.seal("x", 1);
    vault.lock();
    EXPECT_EQ(causeOf([&] { vault.unseal(sealed, 1); }), StoreErrorCause::VaultLocked);
    EXPECT_EQ(causeOf([&] { vault.seal("x", 1); }), StoreErrorCause::VaultLocked);
    EXPECT_EQ(causeOf([&] { vault.rewrap("neu", kTestCost); }), StoreErrorCause::VaultLocked);
}

TEST(VaultTest, RewrappingKeepsTheDataKeyUnderTheNewPassword) {
    Vault vault;
    vault.create("alt", kTestCost);
    std::string sealed = vault.seal("PIN 1234", 2);
    std::string changed = vault.rewrap("neu", kTestCost);
    EXPECT_FALSE(Vault::opens(changed, "alt"));
    Vault reopened;
    ASSERT_TRUE(reopened.unlock(changed, "neu"));
    EXPECT_EQ(reopened.unseal(sealed, 2), "PIN 1234");
}

TEST(VaultTest, TamperedOrHostileVerifiersAreRefused) {
    Vault vault;
    const std::string verifier = vault.create("pw", kTestCost);
    std::string flipped = verifier;
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(Vault::opens(flipped, "pw"));
    // The cost is authenticated too: a lowered one does not open.
    std::string cheaper = verifier;
    cheaper.replace(cheaper.find("$8192$"), 6, "$8193$");
    EXPECT_FALSE(Vault::opens(cheaper, "pw"));
    for (const std::string& hostile :
         {std::string("merkbox-v1$1$8192$$$"), std::string("merkbox-v1$1$99999999999999$a$b$c"),
          std::string("merkbox-v1$0$8192$") + verifier.substr(18),
          std::string("merkbox-v1$999$8192$") + verifier.substr(18), std::string("pw"),
          std::string("")}) {
        EXPECT_EQ(causeOf([&] { Vault::opens(hostile, "pw"); }), StoreErrorCause::Damaged)
            << hostile;
    }
}

TEST(VaultTest, TrimRemovesOnlySpaces) {
    EXPECT_EQ(store::trimBlanks("  a b  "), "a b");
    EXPECT_EQ(store::trimBlanks("   "), "");
    EXPECT_EQ(store::trimBlanks("\ta\t"), "\ta\t");
}

}  // namespace
}  // namespace merkbox::testing
