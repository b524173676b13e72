#include "store/store_error.h"

namespace merkbox::store {

namespace {

std::string describe(StoreErrorCause cause, const std::filesystem::path& file,
                     const std::string& detail) {
    std::string text = causeName(cause);
    if (!file.empty()) {
        text += " (" + file.string() + ")";
    }
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

}  // namespace

StoreError::StoreError(StoreErrorCause cause, std::filesystem::path file, const std::string& detail)
    : OperationFailure(describe(cause, file, detail)),
      cause_(cause),
      file_(std::move(file)),
      detail_(detail) {}

const char* causeName(StoreErrorCause cause) {
    switch (cause) {
        case StoreErrorCause::StoreMissing:
            return "store file missing";
        case StoreErrorCause::StoreMissingBesideCopy:
            return "store file missing while a compaction copy exists";
        case StoreErrorCause::StoreAccessDenied:
            return "no permission to read the store file";
        case StoreErrorCause::StoreIsAFolder:
            return "a folder bears the store's name";
        case StoreErrorCause::StoreNotAFile:
            return "the store's name is not a regular file";
        case StoreErrorCause::DanglingLink:
            return "the store's name is a symbolic link to nothing";
        case StoreErrorCause::StoreIsALink:
            return "the store's name is a symbolic link";
        case StoreErrorCause::StoreHasOtherNames:
            return "the store's file has other names";
        case StoreErrorCause::FolderAccessDenied:
            return "no permission to read the folder";
        case StoreErrorCause::FolderGone:
            return "folder removed";
        case StoreErrorCause::FolderUnreadable:
            return "folder cannot be opened";
        case StoreErrorCause::FolderIsALink:
            return "the folder's name is a symbolic link";
        case StoreErrorCause::NotAFolder:
            return "not a folder";
        case StoreErrorCause::CannotDecrypt:
            return "cannot decrypt: wrong database password or not an encrypted database";
        case StoreErrorCause::Damaged:
            return "store file damaged";
        case StoreErrorCause::NotAMerkboxStore:
            return "not a Merkbox store";
        case StoreErrorCause::NoPasswordRecord:
            return "table kennwort holds no record";
        case StoreErrorCause::PasswordNull:
            return "field passwort holds no value";
        case StoreErrorCause::SecretsWithoutPassword:
            return "entries hold secret values but no master password is stored";
        case StoreErrorCause::InUse:
            return "store in use by another program";
        case StoreErrorCause::Replaced:
            return "store file replaced or removed while open";
        case StoreErrorCause::PasswordSetElsewhere:
            return "a master password was stored meanwhile by another program";
        case StoreErrorCause::PasswordChangedElsewhere:
            return "the master password was changed meanwhile by another program";
        case StoreErrorCause::DiskFull:
            return "disk full";
        case StoreErrorCause::StoreWriteDenied:
            return "no permission to write the store";
        case StoreErrorCause::FolderWriteDenied:
            return "no permission to write the folder";
        case StoreErrorCause::ReadOnlyFileSystem:
            return "file system mounted read-only";
        case StoreErrorCause::Io:
            return "file system error";
        case StoreErrorCause::VerificationFailed:
            return "compaction copy failed verification";
        case StoreErrorCause::NotOpen:
            return "store not open";
        case StoreErrorCause::NoCurrentRecord:
            return "no current record";
        case StoreErrorCause::NoPendingRecord:
            return "no pending record";
        case StoreErrorCause::NoSuchField:
            return "no such field";
        case StoreErrorCause::NoSuchRecord:
            return "record no longer stored";
        case StoreErrorCause::EntryChangedElsewhere:
            return "entry changed or deleted meanwhile by another program";
        case StoreErrorCause::NotText:
            return "field value is not text";
        case StoreErrorCause::VaultLocked:
            return "vault locked";
        case StoreErrorCause::SealBroken:
            return "sealed value does not open";
        case StoreErrorCause::Database:
            return "database error";
        case StoreErrorCause::KeyDerivationFailed:
            return "deriving the database key failed";
        case StoreErrorCause::KeyForgotten:
            return "no database key for the file's salt; the password was forgotten after start";
    }
    return "unknown store error";
}

}  // namespace merkbox::store
