#pragma once

#include <filesystem>
#include <string>

#include "failure/operation_failure.h"

namespace merkbox::store {

// Why a store operation failed. The windows pick their reaction per handler (skip, stop or end);
// the start-up turns the causes into the user's message.
enum class StoreErrorCause {
    StoreMissing,              // the store file does not exist
    StoreMissingBesideCopy,    // the store is gone but a compaction copy lies beside it
    StoreAccessDenied,         // the user may not read the store file
    StoreIsAFolder,            // a folder bears the store's name
    StoreNotAFile,             // something other than a file bears it: a device, a pipe, a socket
    DanglingLink,              // the store's name is a symbolic link to nothing
    StoreIsALink,              // the store's name is a symbolic link, whose file is never replaced
    StoreHasOtherNames,        // the store's file has other names, so it is never replaced
    FolderAccessDenied,        // the user may not read the folder that holds the store
    FolderGone,                // the folder that holds the store was removed
    FolderUnreadable,          // the folder cannot be opened for another reason
    FolderIsALink,             // a folder Merkbox fills itself is a symbolic link, not followed
    NotAFolder,                // something other than a folder bears such a folder's name
    CannotDecrypt,             // wrong database password, or not an encrypted database at all
    Damaged,                   // the file decrypts but its content is malformed
    NotAMerkboxStore,          // a readable database without the tables this program keeps
    NoPasswordRecord,          // table kennwort holds no record
    PasswordNull,              // the password field holds no value
    SecretsWithoutPassword,    // entries hold secret values, but the password field holds "#"
    InUse,                     // another running Merkbox holds the store
    Replaced,                  // the open store file was replaced or removed behind this program
    PasswordSetElsewhere,      // a first master password was stored meanwhile by another program
    PasswordChangedElsewhere,  // the stored verifier is no longer the one this run unlocked
    DiskFull,
    StoreWriteDenied,    // the user may read the store but not write it
    FolderWriteDenied,   // the user may not write the folder, so no journal can be made there
    ReadOnlyFileSystem,  // the store lies on a file system mounted read-only
    Io,                  // the file system refused a read, write, flush or rename
    VerificationFailed,  // a compaction copy did not match its source
    NotOpen,             // a record source was used before the store was opened
    NoCurrentRecord,
    NoPendingRecord,
    NoSuchField,
    NoSuchRecord,           // a bookmark or edit names a record that is no longer stored
    EntryChangedElsewhere,  // the entry being changed was changed or deleted meanwhile
    NotText,                // a field holds a value that is not text
    VaultLocked,            // a secret field was used before the master password opened the vault
    SealBroken,             // a sealed secret does not open: altered, moved or from another store
    Database,               // any other failure reported by the database library
    KeyDerivationFailed,    // the crypto library could not derive the database key
    KeyForgotten,           // a file with a salt met only after the database password was forgotten
};

// The one error type of the store layer. Its text names the file and the cause, never a key.
// For the folder causes the file is the folder, by its full name.
class StoreError : public OperationFailure {
  public:
    StoreError(StoreErrorCause cause, std::filesystem::path file, const std::string& detail);

    StoreErrorCause cause() const { return cause_; }
    const std::filesystem::path& file() const { return file_; }
    const std::string& detail() const { return detail_; }

  private:
    StoreErrorCause cause_;
    std::filesystem::path file_;
    std::string detail_;
};

const char* causeName(StoreErrorCause cause);

}  // namespace merkbox::store
