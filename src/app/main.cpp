#include <iostream>

#include "main_window/store_error_text.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/record_source.h"
#include "store/schema.h"
#include "store/startup.h"
#include "store/store_error.h"

// Until the windows arrive, the program runs start-up's store steps and reports the result.
int main() {
    using namespace merkbox::store;
    try {
        Engine engine;
        {
            Database database = openStoreAtStartup(engine, DatabaseKey::fromEnvironment());
            RecordSource entries(engine, std::string(kStoreFileName), std::string(kEntriesTable));
            entries.Refresh();
            std::cout << "Merkbox: " << entries.Recordset().RecordCount()
                      << " Einträge gespeichert\n";
        }
        return 0;
    } catch (const StoreError& error) {
        std::cerr << "Merkbox: " << merkbox::main_window::storeErrorText(error) << '\n';
        return 1;
    }
}
