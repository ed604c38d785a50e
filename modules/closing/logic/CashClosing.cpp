/*
 * Computes the figures of a cash closing from the store, records closings and withdrawals each
 * with a journal entry in one transaction, and turns closings to and from JSON records.
 * computeClosingFigures reads the latest closing to find where the period starts, which expenses
 * are already counted and the opening float. It then sums receipts by title, new expenses, deleted
 * sales and withdrawals. recordClosing stores those figures with the counted cash and the
 * difference, and fromJson reads them back, including records that carry lastExpenseId instead of
 * expensesThrough. Both readers of stored closings throw StoreError on a record that is not a JSON
 * object.
 */
#include "modules/closing/logic/CashClosing.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "host/Clock.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "store/queries/Closing.h"
#include "store/queries/Receipts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korivano {

namespace {

// Any NaN from readNumber is read as 0, so one unreadable field never turns a sum into NaN.
double number(const Json& record, const char* field) {
    const double v = readNumber(record, field);
    return std::isnan(v) ? 0 : v;
}

// Gives nothing when the store has no closing at all; computeClosingFigures passes an empty day.
std::optional<Closing> lastClosing(Store& store, const QString& day) {
    const std::optional<std::string> text = queries::lastClosing(store, day);
    if (!text)
        return std::nullopt;
    // Parsing without exceptions yields a discarded value on malformed text; the is_object check
    // below turns that into StoreError.
    const Json record = Json::parse(*text, nullptr, false);
    if (!record.is_object())
        throw StoreError("unreadable closing");
    return Closing::fromJson(record);
}

} // namespace

// The key and until are not written, while net and expectedCash are written as they were; fromJson
// never reads those two back, since they are recomputed from the stored parts.
Json Closing::toJson() const {
    Json receipts = Json::array();
    for (const ModuleReceipts& r : figures.receipts)
        receipts.push_back(
            {{"title", r.title.toStdString()}, {"count", r.count}, {"amount", numberJson(r.amount)}});
    return Json{{"closedAt", toIsoUtc(closedAt).toStdString()},
                {"day", figures.day.toString(Qt::ISODate).toStdString()},
                {"since", toIsoUtc(figures.since).toStdString()},
                {"firstClosing", figures.firstClosing},
                {"userId", userId},
                {"userName", userName.toStdString()},
                {"receipts", std::move(receipts)},
                {"operationCount", figures.operationCount},
                {"receiptsTotal", numberJson(figures.receiptsTotal)},
                {"expensesTotal", numberJson(figures.expensesTotal)},
                {"expensesThrough", figures.expensesThrough},
                {"deletedSalesCount", figures.deletedSalesCount},
                {"deletedSalesAmount", numberJson(figures.deletedSalesAmount)},
                {"withdrawalCount", figures.withdrawalCount},
                {"withdrawalsTotal", numberJson(figures.withdrawalsTotal)},
                {"net", numberJson(figures.net())},
                {"openingFloat", numberJson(figures.openingFloat)},
                {"floatCarried", figures.floatCarried},
                {"expectedCash", numberJson(figures.expectedCash())},
                {"countedCash", numberJson(countedCash)},
                {"difference", numberJson(difference)},
                {"comment", comment.toStdString()}};
}

Closing Closing::fromJson(const Json& record) {
    Closing c;
    c.id = static_cast<qint64>(number(record, "id"));
    c.closedAt = fromIsoUtc(textField(record, "closedAt"));
    c.userId = static_cast<qint64>(number(record, "userId"));
    c.userName = textField(record, "userName");
    c.figures.day = QDate::fromString(textField(record, "day"), Qt::ISODate);
    c.figures.since = fromIsoUtc(textField(record, "since"));
    // A closing is made at its figures' until (recordClosing sets closedAt from it), so until is
    // rebuilt from closedAt.
    c.figures.until = c.closedAt;
    // Only a JSON true counts; a missing field, a string or a number reads as false.
    c.figures.firstClosing = record.value("firstClosing", false) == true;
    if (const auto it = record.find("receipts"); it != record.end() && it->is_array())
        for (const Json& r : *it)
            if (r.is_object())
                c.figures.receipts.push_back(
                    {textField(r, "title"), static_cast<qint64>(number(r, "count")), number(r, "amount")});
    c.figures.operationCount = static_cast<qint64>(number(record, "operationCount"));
    c.figures.receiptsTotal = number(record, "receiptsTotal");
    c.figures.expensesTotal = number(record, "expensesTotal");
    // A record without expensesThrough keeps its threshold in lastExpenseId and is flagged, so the
    // next computeClosingFigures also limits expenses to days from that closing's day onward.
    if (record.contains("expensesThrough")) {
        c.figures.expensesThrough = static_cast<qint64>(number(record, "expensesThrough"));
    } else {
        c.figures.expensesThrough = static_cast<qint64>(number(record, "lastExpenseId"));
        c.figures.expensesOfItsDayOnly = true;
    }
    c.figures.deletedSalesCount = static_cast<qint64>(number(record, "deletedSalesCount"));
    c.figures.deletedSalesAmount = number(record, "deletedSalesAmount");
    c.figures.withdrawalCount = static_cast<qint64>(number(record, "withdrawalCount"));
    c.figures.withdrawalsTotal = number(record, "withdrawalsTotal");
    c.figures.openingFloat = number(record, "openingFloat");
    c.figures.floatCarried = record.value("floatCarried", false) == true;
    c.countedCash = number(record, "countedCash");
    c.difference = number(record, "difference");
    c.comment = textField(record, "comment");
    return c;
}

Json Withdrawal::toJson() const {
    return Json{{"at", toIsoUtc(at).toStdString()},
                {"amount", numberJson(amount)},
                {"reason", reason.toStdString()},
                {"userId", userId},
                {"userName", userName.toStdString()}};
}

ClosingFigures computeClosingFigures(Store& store, const QDateTime& now) {
    ClosingFigures f;
    f.until = now.toUTC();
    f.day = f.until.toLocalTime().date();
    // Below every stored instant: the first closing takes everything before it.
    QDateTime from = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    qint64 expensesAbove = 0;
    std::optional<QDate> expensesFrom;
    // If the latest closing has an invalid closedAt, from stays at the epoch and the period takes
    // everything before now.
    if (const std::optional<Closing> last = lastClosing(store, {})) {
        // Whatever its day: what came after the evening's closing belongs to the next one.
        if (last->closedAt.isValid())
            from = last->closedAt;
        f.since = from;
        expensesAbove = last->figures.expensesThrough;
        if (last->figures.expensesOfItsDayOnly)
            expensesFrom = last->figures.day; // it skipped the expenses of later days
        f.openingFloat = last->countedCash;   // what was left in the drawer
        // The float counts as carried only when the previous closing fell on the same local day as
        // this one; otherwise it is a proposal for the user to confirm.
        f.floatCarried = last->closedAt.isValid() && last->closedAt.toLocalTime().date() == f.day;
    } else {
        f.firstClosing = true;
        const std::optional<QString> first = queries::firstReceiptDate(store);
        const QDateTime firstAt = first ? fromIsoUtc(*first) : QDateTime();
        // since falls back to until when there is no readable receipt date or it is not before
        // now; closingPeriodText shows that case as "depuis le premier enregistrement". The
        // queries still start at from, the epoch.
        f.since = firstAt.isValid() && firstAt < f.until ? firstAt : f.until;
    }

    // Several stored types can share one title; first keeps the smallest firstKey among them.
    struct Group {
        qint64 first;
        ModuleReceipts receipts;
    };
    std::map<QString, Group> byTitle;
    queries::receiptsByTypeBetween(store, from, f.until, [&](const queries::TypeSums& sums) {
        const QString title = transactionTypeTitle(queries::bytesOf(sums.type));
        // try_emplace inserts only on a title's first sums; later sums for the same title merge
        // into it.
        auto it = byTitle.try_emplace(title, Group{sums.firstKey, {title, 0, 0}}).first;
        it->second.first = std::min<qint64>(it->second.first, sums.firstKey);
        it->second.receipts.count += sums.count;
        it->second.receipts.amount += sums.amount;
    });
    std::vector<Group> groups;
    for (auto& [title, g] : byTitle)
        groups.push_back(std::move(g));
    // Titles are ordered by their smallest key: title A with first key 12 and B with first key 5
    // come out as B, then A.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
    for (Group& g : groups) {
        f.operationCount += g.receipts.count;
        f.receiptsTotal += g.receipts.amount;
        f.receipts.push_back(std::move(g.receipts));
    }

    // An expense carries its calendar day only: it belongs to the first closing after it was entered.
    f.expensesThrough = expensesAbove;
    queries::expensesForClosing(store, expensesAbove, expensesFrom,
                                [&f](qint64 id, const queries::Cell& amount) {
                                    // Amounts stored as text count by their value, as every reader of the
                                    // records reads them.
                                    f.expensesTotal += queries::amountOf(amount);
                                    f.expensesThrough = std::max<qint64>(f.expensesThrough, id);
                                });

    // Every deleted sale is counted, but only records that parse as objects add their amount.
    queries::deletedSalesBetween(store, from, f.until, [&f](std::string_view text) {
        ++f.deletedSalesCount;
        const Json record = Json::parse(text, nullptr, false);
        if (record.is_object())
            f.deletedSalesAmount += number(record, "amount");
    });
    queries::withdrawalsBetween(store, from, f.until, [&f](qint64, const queries::Cell& amount) {
        ++f.withdrawalCount;
        f.withdrawalsTotal += queries::amountOf(amount);
    });
    return f;
}

Closing recordClosing(Store& store, const ClosingFigures& figures, double countedCash, const QString& comment,
                      const JournalUser& user) {
    Closing c;
    c.closedAt = figures.until.toUTC();
    c.userId = user.id;
    c.userName = user.name;
    c.figures = figures;
    c.countedCash = countedCash;
    // Example: float 50, receipts 300, expenses 20, withdrawals 30 give expected 300; counting 295
    // gives a difference of −5.
    c.difference = countedCash - figures.expectedCash();
    c.comment = comment.trimmed();
    // The add and the journal entry run in one transaction, so a StoreError from either leaves
    // nothing stored; c.id is only set inside it.
    store.transaction([&] {
        const Json record = c.toJson();
        c.id = store.add("closings", record).get<qint64>();
        // The journal entry holds the stored record with its new key, which toJson leaves out.
        Json stored = record;
        stored["id"] = c.id;
        store.journal({journalActions::closing, QStringLiteral("Écart : ") + formatSignedMoney(c.difference),
                       "closings", Json(c.id), std::move(stored)},
                      user);
    });
    return c;
}

Withdrawal recordWithdrawal(Store& store, double amount, const QString& reason, const JournalUser& user,
                            const QDateTime& now) {
    Withdrawal w;
    w.at = now.toUTC();
    w.amount = amount;
    w.reason = reason.trimmed();
    w.userId = user.id;
    w.userName = user.name;
    // As for a closing: the withdrawal and its journal entry are stored together or not at all.
    store.transaction([&] {
        const Json record = w.toJson();
        w.id = store.add(schema::kWithdrawalsTable, record).get<qint64>();
        Json stored = record;
        stored["id"] = w.id;
        store.journal({journalActions::withdrawal,
                       QStringLiteral("Retrait : %1 · %2").arg(formatMoney(w.amount), w.reason),
                       std::string(schema::kWithdrawalsTable), Json(w.id), std::move(stored)},
                      user);
    });
    return w;
}

QString closingPeriodText(const ClosingFigures& f) {
    // since equals until on a first closing only when no receipt date before now was found.
    if (f.firstClosing && f.since == f.until)
        return QStringLiteral("depuis le premier enregistrement");
    return QStringLiteral("depuis le ") + formatDate(f.since, QStringLiteral("dd/MM/yyyy à HH:mm"));
}

QString formatSignedMoney(double difference) {
    // Only a positive difference gets "+"; zero and a shortage go straight to formatMoney.
    return difference > 0 ? QStringLiteral("+") + formatMoney(difference) : formatMoney(difference);
}

std::vector<Closing> allClosings(Store& store) {
    std::vector<Closing> out;
    // The first unreadable record throws StoreError, and the closings read before it are dropped
    // with out.
    queries::closingsNewestFirst(store, [&out](std::string_view text) {
        const Json record = Json::parse(text, nullptr, false);
        if (!record.is_object())
            throw StoreError("unreadable closing");
        out.push_back(Closing::fromJson(record));
    });
    return out;
}

std::optional<double> parseCashAmount(const QString& typed) {
    QString t = typed.trimmed();
    // Spaces, narrow no-break and no-break spaces, and dots are dropped as digit separators; the
    // comma is the decimal mark: "1 234,50" becomes "1234.50", read as 1234.5, and "12.50" becomes
    // "1250".
    t.remove(u' ').remove(QChar(0x202F)).remove(QChar(0x00A0)).remove(u'.');
    t.replace(u',', u'.');
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 1e15)
        return std::nullopt;
    return v;
}

} // namespace korivano
