/*
 * Keeps the barcodes table in step with product and media records. It uses the shared PostgreSQL
 * connection when the store has one, and the local SQLite file otherwise. file() compares the keys
 * of a record's barcode with those the item already holds, inserts the new ones, deletes the stale
 * ones, and returns a Change that undo() can reverse. The database's unique key on code settles
 * every conflict: a refused insert makes file() undo its own work and throw BarcodeTakenError
 * naming the holder. plan(), setAsideLine() and withoutBarcode() serve the one-time filing of
 * stored codes, choosing which duplicate keeps a key, journaling each loser and stripping its
 * field.
 */
#include "store/BarcodeFiling.h"

#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "store/BarcodeKeys.h"
#include "store/Json.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"

#include <QDateTime>

#include <algorithm>
#include <map>

namespace korivano::barcodeFiling {

namespace {

// from picks the form that follows « retiré » (du produit, du média), else the form that follows «
// porté par ». Any table other than products is worded as a media.
QString itemLabel(const Item& item, bool from) {
    const bool product = item.table == table::kProducts;
    const QString form =
        from ? (product ? QStringLiteral("du produit « %1 »") : QStringLiteral("du média « %1 »"))
             : (product ? QStringLiteral("le produit « %1 »") : QStringLiteral("le média « %1 »"));
    return form.arg(QString::fromStdString(item.name));
}

// Every key filed under one item, read from the server when the store has one, else from the local
// file. The result is empty when the item holds none.
std::vector<std::string> codesOf(Store& store, std::string_view table, int64_t id) {
    std::vector<std::string> out;
    if (PgConnection* pg = store.pg()) {
        const PgResult r = pg->execPrepared("SELECT code FROM barcodes WHERE tableName = $1 AND itemId = $2",
                                            {std::string(table), std::to_string(id)});
        for (int i = 0; i < r.rows(); ++i)
            out.emplace_back(r.text(i, 0));
        return out;
    }
    SqliteStatement st = store.db().prepare("SELECT code FROM barcodes WHERE tableName = ? AND itemId = ?");
    st.bind(1, table).bind(2, id);
    while (st.step())
        out.emplace_back(st.columnText(0));
    return out;
}

// False, changing nothing, when another item holds key.
bool fileCode(Store& store, const std::string& key, std::string_view table, int64_t id) {
    if (PgConnection* pg = store.pg()) {
        // The server decides, not a reading made first: the unique key waits
        // for another counter's group that filed it, then refuses it here.
        return pg->execPrepared(
                     "INSERT INTO barcodes (code, tableName, itemId) VALUES ($1, $2, $3) ON CONFLICT "
                     "(code) DO NOTHING",
                     {key, std::string(table), std::to_string(id)})
                   .affectedRows() == 1;
    }
    // On the local file a conflict leaves the existing row alone and counts no change, so the
    // result is true only when this insert added the row.
    SqliteDb& db = store.db();
    SqliteStatement st = db.prepare(
        "INSERT INTO barcodes (code, tableName, itemId) VALUES (?, ?, ?) ON CONFLICT (code) DO NOTHING");
    st.bind(1, std::string_view(key)).bind(2, table).bind(3, id).run();
    return db.changes() > 0;
}

void dropCode(Store& store, const std::string& key) {
    if (PgConnection* pg = store.pg()) {
        pg->execPrepared("DELETE FROM barcodes WHERE code = $1", {key});
        return;
    }
    store.db().prepare("DELETE FROM barcodes WHERE code = ?").bind(1, std::string_view(key)).run();
}

// The item that now holds key, or nothing when no row has it. That happens when the holder was
// removed between the refused insert and this read.
std::optional<std::pair<std::string, int64_t>> holderOf(Store& store, const std::string& key) {
    if (PgConnection* pg = store.pg()) {
        const PgResult r = pg->execPrepared("SELECT tableName, itemId FROM barcodes WHERE code = $1", {key});
        if (r.rows() == 0)
            return std::nullopt;
        return std::make_pair(std::string(r.text(0, 0)), r.toInt64(0, 1));
    }
    SqliteStatement st = store.db().prepare("SELECT tableName, itemId FROM barcodes WHERE code = ?");
    st.bind(1, std::string_view(key));
    if (!st.step())
        return std::nullopt;
    return std::make_pair(std::string(st.columnText(0)), st.columnInt(1));
}

} // namespace

bool holdsBarcodes(std::string_view table) {
    return table == table::kProducts || table == table::kMedias;
}

Change file(Store& store, std::string_view table, int64_t id, std::string_view text, bool freshKey) {
    // filed and dropped start empty and grow only as each step succeeds, so undo() reverses
    // exactly what was done when a later key fails.
    Change change{table, id, {}, {}};
    std::vector<std::string> keys;
    // A text with no barcode member yields no keys, so an existing item loses every key it held.
    if (const std::optional<std::string> code = lookups::textMember(text, key::kBarcode))
        keys = barcodeKeys::ofUtf8(*code);
    // A freshly numbered item holds nothing yet, so with no keys there is nothing to file or drop
    // and no read is needed.
    if (keys.empty() && freshKey)
        return change;
    // Worked case: held {A, B} and keys {B, C} files C, drops A, and returns filed {C} and dropped
    // {A}.
    const std::vector<std::string> held = freshKey ? std::vector<std::string>() : codesOf(store, table, id);
    for (const std::string& k : keys) {
        if (std::find(held.begin(), held.end(), k) != held.end())
            continue;
        // Filing comes before dropping, so a refusal here only has to reverse the keys filed so
        // far, and the item keeps every key it held.
        if (!fileCode(store, k, table, id)) {
            // Read before undo so the error can name the holder; a holder gone meanwhile gives an
            // empty table and id 0.
            const auto holder = holderOf(store, k);
            undo(store, change);
            throw BarcodeTakenError(k, holder ? holder->first : std::string(), holder ? holder->second : 0);
        }
        change.filed.push_back(k);
    }
    // Only keys this item held that the new text no longer gives are deleted.
    for (const std::string& k : held) {
        if (std::find(keys.begin(), keys.end(), k) != keys.end())
            continue;
        dropCode(store, k);
        change.dropped.push_back(k);
    }
    return change;
}

void undo(Store& store, const Change& change) noexcept {
    // Only a caller that carries on inside its group needs this: a group that
    // ends on the error rolls the keys back with everything else.
    try {
        // Dropped keys are filed back under change.table and change.id. A refused one is passed
        // over, so the loop puts back as many as it can.
        for (const std::string& k : change.filed)
            dropCode(store, k);
        for (const std::string& k : change.dropped)
            fileCode(store, k, change.table, change.id);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Codes-barres non remis en place : ") +
                             QString::fromUtf8(e.what()));
    }
}

// With no id, the keys of every item of the table are deleted. The SQLite statement binds the id
// only in the form whose text has the second placeholder.
void drop(Store& store, std::string_view table, std::optional<int64_t> id) {
    if (PgConnection* pg = store.pg()) {
        if (id)
            pg->execPrepared("DELETE FROM barcodes WHERE tableName = $1 AND itemId = $2",
                             {std::string(table), std::to_string(*id)});
        else
            pg->execPrepared("DELETE FROM barcodes WHERE tableName = $1", {std::string(table)});
        return;
    }
    SqliteStatement st = store.db().prepare(id ? "DELETE FROM barcodes WHERE tableName = ? AND itemId = ?"
                                               : "DELETE FROM barcodes WHERE tableName = ?");
    st.bind(1, table);
    if (id)
        st.bind(2, *id);
    st.run();
}

// holders maps each key to the index of the first item that filed it; the transparent comparator
// lets find look up the key as it is.
Plan plan(const std::vector<Item>& items) {
    Plan out;
    std::map<std::string, size_t, std::less<>> holders;
    for (size_t i = 0; i < items.size(); ++i) {
        // An item with no keys, such as one with an empty code, is neither filed nor set aside.
        const std::vector<std::string> keys = barcodeKeys::ofUtf8(items[i].code);
        std::optional<size_t> taken;
        // The first of the item's keys that an earlier item already holds names the item that
        // keeps the code.
        for (const std::string& k : keys)
            if (const auto it = holders.find(k); it != holders.end() && !taken)
                taken = it->second;
        // An item with any key taken files none of its keys, not even a free one, since its whole
        // barcode field is taken off. Example: item 0 with 036000291452 and item 1 with
        // 0036000291452 both give 00036000291452, so item 1 is set aside with keptBy 0.
        if (taken) {
            out.setAside.push_back({i, *taken});
            continue;
        }
        for (const std::string& k : keys) {
            holders.emplace(k, i);
            out.keys.emplace_back(k, i);
        }
    }
    return out;
}

JournalLine setAsideLine(const Item& item, const Item& keptBy) {
    // Both stamps come from one instant: at from the UTC time, and day from the same moment's
    // local date, so an entry near midnight falls on the local day.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    JournalLine line;
    line.at = toIsoUtc(now).toStdString();
    line.day = now.toLocalTime().date().toString(Qt::ISODate).toStdString();
    line.action = kSetAsideAction;
    line.table = item.table;
    line.key = std::to_string(item.id);
    QString code = QString::fromStdString(item.code);
    // Only the shown summary is shortened, to 60 characters and an ellipsis. The record keeps the
    // whole code so the owner can see it in full.
    if (code.size() > 60)
        code = code.left(60) + QStringLiteral("…");
    const QString summary = QStringLiteral("Code-barres %1 retiré %2 : déjà porté par %3")
                                .arg(code, itemLabel(item, true), itemLabel(keptBy, false));
    line.summary = summary.toStdString();
    Json record = Json::object();
    record[key::kBarcode] = item.code;
    record["keptBy"] = Json{{"table", keptBy.table}, {"id", keptBy.id}};
    line.record = record.dump();
    diagnosticLog::write(summary);
    return line;
}

std::string withoutBarcode(const std::string& text) {
    // Parsed without exceptions: text that is not JSON, or JSON that is not an object, comes back
    // unchanged.
    Json record = Json::parse(text, nullptr, false);
    if (!record.is_object())
        return text;
    record.erase(key::kBarcode);
    return record.dump();
}

} // namespace korivano::barcodeFiling
