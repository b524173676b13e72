#pragma once

#include <memory>
#include <string>

#include "store/engine.h"
#include "store/record_set.h"

namespace merkbox::store {

// A window's data control bound to one table of a store file (Daten1, Daten2). It reaches the
// file through the connection the engine opened with the database password.
class RecordSource {
  public:
    RecordSource(Engine& engine, std::string databaseName, std::string table);

    // Re-reads the table; its first record becomes current.
    void Refresh();
    // The record set of the last Refresh; NotOpen before the first.
    RecordSet& Recordset();

  private:
    Engine* engine_;
    std::string databaseName_;
    std::string table_;
    std::unique_ptr<RecordSet> recordSet_;
};

}  // namespace merkbox::store
