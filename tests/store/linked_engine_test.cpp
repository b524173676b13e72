#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "store/connection.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::StoreErrorCause;

class LinkedEngineTest : public TempWorkingDirTest {};

// The program carries its own SQLCipher build, not the system's older library, which crashed
// on crafted schemas.
TEST_F(LinkedEngineTest, IsSqlcipher414OnSqlite351) {
    EXPECT_EQ(std::string(sqlite3_libversion()).rfind("3.51.", 0), 0u) << sqlite3_libversion();
    writeStore("Merkbox.mdb", {});
    store::Connection connection("Merkbox.mdb", testKey());
    store::Statement version = connection.prepare("PRAGMA cipher_version");
    ASSERT_TRUE(version.step());
    const std::string cipherVersion = version.columnText(0);
    EXPECT_EQ(cipherVersion.rfind("4.14.", 0), 0u) << cipherVersion;
}

// SQLCipher would report every failed page check on stderr; a user starting the program from a
// terminal with the wrong database password must see only the program's own message.
TEST_F(LinkedEngineTest, WritesNothingToStandardError) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}}, std::string("pw"),
               store::DatabaseKey("anderes"));
    ::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int capture = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    const StoreErrorCause cause =
        causeOf([] { store::Connection connection("Merkbox.mdb", testKey()); });
    ::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(capture);
    EXPECT_EQ(cause, StoreErrorCause::CannotDecrypt);
    EXPECT_EQ(fileBytes("stderr.txt"), "");
}

}  // namespace
}  // namespace merkbox::testing
