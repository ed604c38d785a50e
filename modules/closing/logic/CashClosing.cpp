#include "modules/closing/logic/CashClosing.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "host/Clock.h"
#include "store/Store.h"
#include "store/queries/Closing.h"
#include "store/queries/Expenses.h"
#include "store/queries/Receipts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korivano {

namespace {

double number(const Json& record, const char* field) {
    const double v = readNumber(record, field);
    return std::isnan(v) ? 0 : v;
}

std::optional<Closing> lastClosing(Store& store, const QString& day) {
    const std::optional<std::string> text = queries::lastClosing(store, day);
    if (!text)
        return std::nullopt;
    const Json record = Json::parse(*text, nullptr, false);
    if (!record.is_object())
        throw StoreError("unreadable closing");
    return Closing::fromJson(record);
}

} // namespace

Json Closing::toJson() const {
    Json receipts = Json::array();
    for (const ModuleReceipts& r : figures.receipts)
        receipts.push_back(
            {{"title", r.title.toStdString()}, {"count", r.count}, {"amount", numberJson(r.amount)}});
    return Json{{"closedAt", toIsoUtc(closedAt).toStdString()},
                {"day", figures.day.toString(Qt::ISODate).toStdString()},
                {"since", toIsoUtc(figures.since).toStdString()},
                {"userId", userId},
                {"userName", userName.toStdString()},
                {"receipts", std::move(receipts)},
                {"operationCount", figures.operationCount},
                {"receiptsTotal", numberJson(figures.receiptsTotal)},
                {"expensesTotal", numberJson(figures.expensesTotal)},
                {"lastExpenseId", figures.lastExpenseId},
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
    if (const auto it = record.find("receipts"); it != record.end() && it->is_array())
        for (const Json& r : *it)
            if (r.is_object())
                c.figures.receipts.push_back(
                    {textField(r, "title"), static_cast<qint64>(number(r, "count")), number(r, "amount")});
    c.figures.operationCount = static_cast<qint64>(number(record, "operationCount"));
    c.figures.receiptsTotal = number(record, "receiptsTotal");
    c.figures.expensesTotal = number(record, "expensesTotal");
    c.figures.lastExpenseId = static_cast<qint64>(number(record, "lastExpenseId"));
    c.figures.openingFloat = number(record, "openingFloat");
    c.figures.floatCarried = record.value("floatCarried", false) == true;
    c.countedCash = number(record, "countedCash");
    c.difference = number(record, "difference");
    c.comment = textField(record, "comment");
    return c;
}

ClosingFigures computeClosingFigures(Store& store, const QDateTime& now) {
    ClosingFigures f;
    f.day = now.toLocalTime().date();
    const QString dayText = f.day.toString(Qt::ISODate);
    // startOfDay, not 00:00: where summer time begins at midnight the day has no 00:00.
    f.since = f.day.startOfDay(Qt::LocalTime).toUTC();
    qint64 expensesAfter = 0;
    if (const std::optional<Closing> last = lastClosing(store, dayText)) {
        f.since = last->closedAt;
        f.openingFloat = last->countedCash;
        f.floatCarried = true;
        expensesAfter = last->figures.lastExpenseId;
    } else if (const std::optional<Closing> previous = lastClosing(store, {})) {
        f.openingFloat = previous->countedCash; // what was left in the drawer, to confirm
    }

    struct Group {
        qint64 first;
        ModuleReceipts receipts;
    };
    std::map<QString, Group> byTitle;
    queries::receiptsByTypeBetween(
        store, f.since, f.day.addDays(1).startOfDay(Qt::LocalTime), [&](const queries::TypeSums& sums) {
            const QString title = transactionTypeTitle(queries::bytesOf(sums.type));
            auto it = byTitle.try_emplace(title, Group{sums.firstKey, {title, 0, 0}}).first;
            it->second.first = std::min<qint64>(it->second.first, sums.firstKey);
            it->second.receipts.count += sums.count;
            it->second.receipts.amount += sums.amount;
        });
    std::vector<Group> groups;
    for (auto& [title, g] : byTitle)
        groups.push_back(std::move(g));
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
    for (Group& g : groups) {
        f.operationCount += g.receipts.count;
        f.receiptsTotal += g.receipts.amount;
        f.receipts.push_back(std::move(g.receipts));
    }

    // An expense carries its calendar day only: those of the day not counted by an earlier closing.
    f.lastExpenseId = expensesAfter;
    queries::expensesOfDay(store, f.day, expensesAfter, [&f](qint64 id, const queries::Cell& amount) {
        // Amounts stored as text count by their value, as every reader of the records reads them.
        f.expensesTotal += queries::amountOf(amount);
        f.lastExpenseId = std::max<qint64>(f.lastExpenseId, id);
    });
    return f;
}

Closing recordClosing(Store& store, const ClosingFigures& figures, double countedCash, const QString& comment,
                      const JournalUser& user, const QDateTime& now) {
    Closing c;
    c.closedAt = now.toUTC();
    c.userId = user.id;
    c.userName = user.name;
    c.figures = figures;
    c.countedCash = countedCash;
    c.difference = countedCash - figures.expectedCash();
    c.comment = comment.trimmed();
    store.transaction([&] {
        const Json record = c.toJson();
        c.id = store.add("closings", record).get<qint64>();
        Json stored = record;
        stored["id"] = c.id;
        store.journal({journalActions::closing, QStringLiteral("Écart : ") + formatMoney(c.difference),
                       "closings", Json(c.id), std::move(stored)},
                      user);
    });
    return c;
}

std::vector<Closing> allClosings(Store& store) {
    std::vector<Closing> out;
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
