#include "store/merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "password_record.h"
#include "secret/secret_memory.h"
#include "store/entry_origin.h"
#include "store/list_mac.h"

namespace merkbox::store {

namespace {

// One entry of either side, its values open; wiped when it goes.
struct SideEntry {
    std::int64_t key = 0;
    Origin origin;
    PlainEntry plain;
    bool complete = true;  // every value opened

    SideEntry() = default;
    SideEntry(const SideEntry&) = delete;
    SideEntry& operator=(const SideEntry&) = delete;
    SideEntry(SideEntry&&) = default;
    SideEntry& operator=(SideEntry&&) = default;
    ~SideEntry() {
        for (FieldValue* value : {&plain.account, &plain.pin}) {
            if (*value) {
                secret::wipe(**value);
            }
        }
    }

    const std::string& version() const { return origin.ancestry.front(); }
};

struct Side {
    std::vector<SideEntry> entries;
    std::vector<Origin> deletions;
};

bool holds(const Ancestry& ancestry, const std::string& version) {
    return std::find(ancestry.begin(), ancestry.end(), version) != ancestry.end();
}

bool sameValues(const PlainEntry& one, const PlainEntry& other) {
    return one.name == other.name && one.account == other.account && one.pin == other.pin;
}

std::map<std::int64_t, Origin> readOrigins(const Connection& connection) {
    std::map<std::int64_t, Origin> origins;
    if (!holdsOrigins(connection)) {
        return origins;
    }
    Statement select = connection.prepare("SELECT entry, identity, ancestry FROM entry_origin");
    while (select.step()) {
        origins[select.columnInt64(0)] =
            Origin{select.columnText(1), parseAncestry(select.columnText(2))};
    }
    return origins;
}

std::vector<Origin> readDeletions(const Connection& connection) {
    std::vector<Origin> deletions;
    Statement select =
        connection.prepare("SELECT identity, ancestry FROM deleted_entry ORDER BY id");
    while (select.step()) {
        Origin deletion{select.columnText(0), parseAncestry(select.columnText(1))};
        if (!deletion.ancestry.empty()) {
            deletions.push_back(std::move(deletion));
        }
    }
    return deletions;
}

// Every entry of a store with its values open and its version as this store's history key
// makes it. A side whose digests are of another key (a store given identities apart from this
// one) keeps only its identities: its ancestries and deletions say nothing here.
Side readSide(const Connection& connection, const DataKey& key, const HistoryKey& history,
              bool sameHistory) {
    Side side;
    std::map<std::int64_t, Origin> origins = readOrigins(connection);
    std::vector<std::int64_t> keys;
    {
        Statement select = connection.prepare("SELECT rowid FROM Haupt ORDER BY rowid");
        while (select.step()) {
            keys.push_back(select.columnInt64(0));
        }
    }
    std::set<std::string> identities;
    for (std::int64_t entryKey : keys) {
        SideEntry& entry = side.entries.emplace_back();
        entry.key = entryKey;
        entry.plain = readStoredEntry(connection, key, entryKey, &entry.complete);
        auto found = origins.find(entryKey);
        // An identity met twice is no identity: the second entry gets one of its own.
        if (found != origins.end() && identities.insert(found->second.identity).second) {
            entry.origin = std::move(found->second);
        } else {
            entry.origin.identity = newIdentity();
        }
        if (!sameHistory) {
            entry.origin.ancestry.clear();
        }
        const std::string version = history.digestOf(entry.plain);
        if (entry.origin.ancestry.empty() || entry.origin.ancestry.front() != version) {
            entry.origin.ancestry = descendant(version, entry.origin.ancestry);
        }
    }
    if (sameHistory && holdsOrigins(connection)) {
        side.deletions = readDeletions(connection);
    }
    return side;
}

// The changes to this store, found before anything is written.
struct Plan {
    std::vector<std::pair<const SideEntry*, const SideEntry*>> changes;  // this side, other
    std::vector<const SideEntry*> additions;
    std::vector<std::pair<const SideEntry*, const SideEntry*>> keptTwice;  // this side, other
    std::vector<const SideEntry*> deletions;                               // this side's entries
    std::vector<const Origin*> deletionRecords;  // the other side's, new here
    std::vector<std::string> revivedIdentities;  // deletion records here that go
};

Plan planMerge(const Side& ours, const Side& theirs) {
    Plan plan;
    std::map<std::string, const SideEntry*> ourEntries;
    for (const SideEntry& entry : ours.entries) {
        ourEntries[entry.origin.identity] = &entry;
    }
    std::map<std::string, const Origin*> ourDeletions;
    for (const Origin& deletion : ours.deletions) {
        ourDeletions[deletion.identity] = &deletion;
    }
    std::set<std::string> theirIdentities;
    for (const SideEntry& entry : theirs.entries) {
        theirIdentities.insert(entry.origin.identity);
    }
    for (const Origin& deletion : theirs.deletions) {
        theirIdentities.insert(deletion.identity);
    }

    // This side's entries another identity of theirs already takes.
    std::set<const SideEntry*> claimed;
    for (const SideEntry& their : theirs.entries) {
        if (!their.complete) {
            continue;
        }
        if (auto found = ourEntries.find(their.origin.identity); found != ourEntries.end()) {
            const SideEntry& our = *found->second;
            if (sameValues(our.plain, their.plain) || holds(our.origin.ancestry, their.version())) {
                continue;
            }
            if (holds(their.origin.ancestry, our.version())) {
                plan.changes.emplace_back(&our, &their);
            } else {
                plan.keptTwice.emplace_back(&our, &their);
            }
            continue;
        }
        if (auto found = ourDeletions.find(their.origin.identity); found != ourDeletions.end()) {
            if (!holds(found->second->ancestry, their.version())) {
                plan.additions.push_back(&their);
                plan.revivedIdentities.push_back(their.origin.identity);
            }
            continue;
        }
        const bool deletedHere = std::any_of(
            ours.deletions.begin(), ours.deletions.end(),
            [&](const Origin& deletion) { return holds(deletion.ancestry, their.version()); });
        const bool knownHere =
            std::any_of(ours.entries.begin(), ours.entries.end(), [&](const SideEntry& our) {
                return sameValues(our.plain, their.plain) ||
                       (!theirIdentities.contains(our.origin.identity) &&
                        holds(our.origin.ancestry, their.version()));
            });
        if (deletedHere || knownHere) {
            continue;
        }
        // Upgraded apart, the other side may have changed the entry since: its ancestry holds
        // this side's version, and it replaces this one, identity included, so that later merges
        // know it by its identity. Both changed since a version they share: both are kept.
        const SideEntry* same = nullptr;
        const SideEntry* related = nullptr;
        for (const SideEntry& our : ours.entries) {
            if (theirIdentities.contains(our.origin.identity) || claimed.contains(&our)) {
                continue;
            }
            if (holds(their.origin.ancestry, our.version())) {
                same = &our;
                break;
            }
            if (related == nullptr &&
                std::any_of(our.origin.ancestry.begin(), our.origin.ancestry.end(),
                            [&](const std::string& version) {
                                return holds(their.origin.ancestry, version);
                            })) {
                related = &our;
            }
        }
        if (same != nullptr) {
            claimed.insert(same);
            plan.changes.emplace_back(same, &their);
        } else if (related != nullptr) {
            claimed.insert(related);
            plan.keptTwice.emplace_back(related, &their);
        } else {
            plan.additions.push_back(&their);
        }
    }

    std::set<const SideEntry*> going;
    for (const Origin& deletion : theirs.deletions) {
        if (auto found = ourEntries.find(deletion.identity); found != ourEntries.end()) {
            if (holds(deletion.ancestry, found->second->version()) &&
                going.insert(found->second).second) {
                plan.deletions.push_back(found->second);
            }
            continue;
        }
        if (ourDeletions.contains(deletion.identity)) {
            continue;
        }
        // Two copies upgraded apart know one entry under two identities: its version tells.
        for (const SideEntry& our : ours.entries) {
            if (!theirIdentities.contains(our.origin.identity) && !claimed.contains(&our) &&
                holds(deletion.ancestry, our.version()) && going.insert(&our).second) {
                plan.deletions.push_back(&our);
            }
        }
        plan.deletionRecords.push_back(&deletion);
    }
    return plan;
}

void sealInto(const Connection& connection, const DataKey& key, std::int64_t entry,
              const PlainEntry& plain) {
    Statement update =
        connection.prepare("UPDATE Haupt SET name = ?1, account = ?2, pin = ?3 WHERE rowid = ?4");
    // A value missing on the other side is stored empty, as an entry added here would be.
    auto sealed = [&](const FieldValue& value, int field) {
        return key.seal(value ? *value : std::string(), entry, field);
    };
    const std::string account = sealed(plain.account, 1);
    const std::string pin = sealed(plain.pin, 2);
    update.bind(1, plain.name).bind(2, std::string_view(account)).bind(3, std::string_view(pin));
    update.bind(4, entry);
    update.step();
}

// Stores the origin of an entry just written: the ancestry it came with, led by the version as
// stored here.
void storeOrigin(const Connection& connection, const DataKey& key, const HistoryKey& history,
                 std::int64_t entry, const Origin& origin) {
    PlainEntry stored = readStoredEntry(connection, key, entry);
    const std::string version = history.digestOf(stored);
    for (FieldValue* value : {&stored.account, &stored.pin}) {
        if (*value) {
            secret::wipe(**value);
        }
    }
    const Ancestry ancestry =
        origin.ancestry.front() == version ? origin.ancestry : descendant(version, origin.ancestry);
    Statement insert = connection.prepare(
        "INSERT OR REPLACE INTO entry_origin (entry, identity, ancestry) VALUES (?1, ?2, ?3)");
    const std::string text = ancestryText(ancestry);
    insert.bind(1, entry)
        .bind(2, std::string_view(origin.identity))
        .bind(3, std::string_view(text));
    insert.step();
}

std::int64_t addEntry(const Connection& connection, const DataKey& key, const HistoryKey& history,
                      const PlainEntry& plain, const Origin& origin) {
    connection.execute("INSERT INTO Haupt (name) VALUES (NULL)");
    const std::int64_t entry = connection.lastInsertKey();
    sealInto(connection, key, entry, plain);
    storeOrigin(connection, key, history, entry, origin);
    return entry;
}

}  // namespace

std::string distinguishedName(const std::string& name, const std::vector<std::string>& taken) {
    for (int number = 2;; ++number) {
        std::string candidate = name + " (" + std::to_string(number) + ")";
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) {
            return candidate;
        }
    }
}

MergeCounts mergeStore(const Connection& connection, const Vault& vault, const Connection& other,
                       const DataKey& otherKey) {
    // The other store is read in one transaction, so that what its list MAC vouches for is what
    // the merge takes.
    const ReadTogether together(other);
    if (checkListMac(other, otherKey).result != ListMacCheck::Result::Matches) {
        throw StoreError(StoreErrorCause::Damaged, other.file(), "list MAC of the other store");
    }
    EntryWrite write(connection, vault);
    const DataKey& key = vault.key();
    giveIdentities(connection, key);
    const std::optional<HistoryKey> stored = readHistoryKey(connection, key);
    if (!stored) {
        throw StoreError(StoreErrorCause::Database, connection.file(), "no history key");
    }
    const HistoryKey& history = *stored;
    const std::optional<HistoryKey> otherHistory = [&]() -> std::optional<HistoryKey> {
        try {
            return readHistoryKey(other, otherKey);
        } catch (const StoreError& error) {
            if (error.cause() != StoreErrorCause::SealBroken) {
                throw;
            }
            return std::nullopt;
        }
    }();
    const Side ours = readSide(connection, key, history, true);
    const Side theirs =
        readSide(other, otherKey, history, otherHistory.has_value() && *otherHistory == history);
    const Plan plan = planMerge(ours, theirs);

    MergeCounts counts;
    for (const auto& [our, their] : plan.changes) {
        sealInto(connection, key, our->key, their->plain);
        storeOrigin(connection, key, history, our->key, their->origin);
        ++counts.changed;
    }
    for (const std::string& identity : plan.revivedIdentities) {
        Statement remove = connection.prepare("DELETE FROM deleted_entry WHERE identity = ?1");
        remove.bind(1, std::string_view(identity));
        remove.step();
    }
    for (const SideEntry* their : plan.additions) {
        addEntry(connection, key, history, their->plain, their->origin);
        ++counts.added;
    }
    if (!plan.keptTwice.empty()) {
        std::vector<std::string> names;
        Statement select = connection.prepare("SELECT name FROM Haupt WHERE name IS NOT NULL");
        while (select.step()) {
            names.push_back(select.columnBytes(0));
        }
        for (const auto& [our, their] : plan.keptTwice) {
            PlainEntry renamed;
            renamed.name = distinguishedName(their->plain.name.value_or(""), names);
            renamed.account = their->plain.account;
            renamed.pin = their->plain.pin;
            names.push_back(*renamed.name);
            addEntry(connection, key, history, renamed,
                     Origin{newIdentity(), their->origin.ancestry});
            for (FieldValue* value : {&renamed.account, &renamed.pin}) {
                if (*value) {
                    secret::wipe(**value);
                }
            }
            // This side's entry has now seen the other version: the next merge of the same copy
            // finds it in its ancestry and keeps nothing twice again.
            Ancestry seen = our->origin.ancestry;
            seen.insert(seen.begin() + 1, their->version());
            seen.resize(std::min(seen.size(), kAncestryLength));
            storeOrigin(connection, key, history, our->key, Origin{our->origin.identity, seen});
            ++counts.keptTwice;
        }
    }
    for (const SideEntry* our : plan.deletions) {
        recordDeletion(connection, our->key);
        Statement remove = connection.prepare("DELETE FROM Haupt WHERE rowid = ?1");
        remove.bind(1, our->key);
        remove.step();
        ++counts.deleted;
    }
    for (const Origin* deletion : plan.deletionRecords) {
        Statement insert =
            connection.prepare("INSERT INTO deleted_entry (identity, ancestry) VALUES (?1, ?2)");
        const std::string ancestry = ancestryText(deletion->ancestry);
        insert.bind(1, std::string_view(deletion->identity)).bind(2, std::string_view(ancestry));
        insert.step();
    }
    write.commit();
    return counts;
}

}  // namespace merkbox::store
