#include "store/record_source.h"

namespace merkbox::store {

RecordSource::RecordSource(Engine& engine, std::string databaseName, std::string table)
    : engine_(&engine), databaseName_(std::move(databaseName)), table_(std::move(table)) {}

// The record set is read again in place, so that a window holding it keeps a valid one.
void RecordSource::Refresh() {
    if (recordSet_) {
        recordSet_->Requery();
        return;
    }
    recordSet_ = std::make_unique<RecordSet>(engine_->connectionFor(databaseName_), table_,
                                             engine_->vault());
}

RecordSet& RecordSource::Recordset() {
    if (!recordSet_) {
        throw StoreError(StoreErrorCause::NotOpen, engine_->pathOf(databaseName_), table_);
    }
    return *recordSet_;
}

}  // namespace merkbox::store
