/*
 * Shows the owner the operations journal. JournalModel reads it page by page under a JournalFilter
 * and turns each entry into four display columns, while the free functions build the one-line
 * summary and the full text of an entry. JournalScreen builds the filter controls, and every
 * change to them goes through applyFilter, which resets the model with the new filter and updates
 * the count line. An ObservedQuery on the journal table rebuilds the user list and re-filters;
 * choosing a row shows the whole entry below the table. A non-owner gets only a notice, and none
 * of the controls, the model or the observer are created.
 */
#include "modules/closing/JournalScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/closing/logic/JournalChanges.h"
#include "modules/common/PanelParts.h"
#include "store/BarcodeFiling.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace korivano {

namespace {

// Pairs each journal action code with its label. This one table drives journalActionLabel, the
// items of the action filter in this order, and the width of the action column.
struct ActionLabel {
    std::string_view action;
    const char* label;
};
const ActionLabel kActions[] = {
    {journalActions::deletion, "Suppression"},
    {journalActions::stockCorrection, "Correction de stock"},
    {journalActions::settingsChange, "Modification des paramètres"},
    {journalActions::restore, "Restauration"},
    {journalActions::reset, "Réinitialisation"},
    {journalActions::login, "Connexion"},
    {journalActions::loginFailed, "Échec de connexion"},
    {journalActions::closing, "Clôture de caisse"},
    {journalActions::withdrawal, "Retrait"},
    {barcodeFiling::kSetAsideAction, "Code-barres mis de côté"},
};

// Labels the journal's table names; a name missing from the map is shown as it is.
QString tableLabel(const QString& table) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("transactions"), QStringLiteral("Vente")},
        {QStringLiteral("rentals"), QStringLiteral("Location")},
        {QStringLiteral("expenses"), QStringLiteral("Dépense")},
        {QStringLiteral("customers"), QStringLiteral("Client")},
        {QStringLiteral("products"), QStringLiteral("Produit")},
        {QStringLiteral("medias"), QStringLiteral("Média")},
        {QStringLiteral("mediaPacks"), QStringLiteral("Pack")},
        {QStringLiteral("serviceItems"), QStringLiteral("Service")},
        {QStringLiteral("cyberMachines"), QStringLiteral("Poste cyber")},
        {QStringLiteral("settings"), QStringLiteral("Paramètres de la boutique")},
        {QStringLiteral("cyberSettings"), QStringLiteral("Tarifs du cyber")},
        {QStringLiteral("closings"), QStringLiteral("Clôture")},
        {QStringLiteral("withdrawals"), QStringLiteral("Retrait")},
    };
    return labels.value(table, table);
}

} // namespace

// Linear search over kActions; an action not listed there comes back unchanged. The code is
// compared with its explicit length, as a string_view need not end with a null.
QString journalActionLabel(const QString& action) {
    for (const ActionLabel& a : kActions)
        if (action == QLatin1String(a.action.data(), static_cast<qsizetype>(a.action.size())))
            return QString::fromUtf8(a.label);
    return action;
}

// Three shapes: a settings change without its own summary lists the labels of the changed fields;
// any other non-deletion uses its stored summary or the table label, with a repeat count when
// there were several; a deletion is rebuilt from the stored record.
QString journalSummary(const JournalRow& row) {
    if (row.action == QLatin1String(journalActions::settingsChange.data()) && row.summary.isEmpty()) {
        // What changed, by the settings screen's labels.
        QStringList labels;
        for (const FieldChange& c : settingsChanges(row.table, row.record))
            labels << c.label;
        return labels.isEmpty()
                   ? tableLabel(row.table)
                   : tableLabel(row.table) + QStringLiteral(" : ") + labels.join(QStringLiteral(", "));
    }
    if (row.action != QLatin1String(journalActions::deletion.data())) {
        QString out = row.summary.isEmpty() ? tableLabel(row.table) : row.summary;
        // Entries counted more than once get the number of attempts and the date and time of the
        // last one; a count of 3 appends "3 essais" followed by that date and time.
        if (row.count > 1)
            out += QStringLiteral(" · %1 essais, le dernier le %2 à %3")
                       .arg(QString::number(row.count), formatDate(row.lastAt, QStringLiteral("dd/MM/yyyy")),
                            formatDate(row.lastAt, QStringLiteral("HH:mm")));
        return out;
    }
    QString out = tableLabel(row.table) + QStringLiteral(" n° ") + row.key;
    // Parsed without exceptions; an unparsable or non-object record leaves only the table label
    // and key.
    const Json record = Json::parse(row.record.toStdString(), nullptr, false);
    if (!record.is_object())
        return out;
    if (row.table == QLatin1String("transactions"))
        out += QStringLiteral(" · ") + transactionTypeTitle(textField(record, "type"));
    // Only the first non-empty field of these is added, cut to 80 characters plus an ellipsis, so
    // a 100-character description shows its first 80.
    for (const char* field : {"name", "title", "description", "customerName", "pcNumber", "category"}) {
        const QString t = textField(record, field);
        if (!t.isEmpty()) {
            out += QStringLiteral(" · ") + (t.size() > 80 ? t.left(80) + QStringLiteral("…") : t);
            break;
        }
    }
    // Likewise, only the first of amount or price that is present is added.
    for (const char* field : {"amount", "price"})
        if (record.contains(field)) {
            out += QStringLiteral(" · ") + formatMoney(record[field]);
            break;
        }
    return out;
}

QString journalRecordText(const JournalRow& row, const QString& userName) {
    // The name given (the account's current name) comes first, then the name stored with the
    // entry, then a dash; when the stored name differs from the shown one, it is added below as
    // the name at that time.
    const QString who = !userName.isEmpty()       ? userName
                        : !row.userName.isEmpty() ? row.userName
                                                  : QStringLiteral("—");
    QString out = QStringLiteral("%1 · %2 · %3\n%4\n")
                      .arg(formatDate(row.at, QStringLiteral("dd/MM/yyyy HH:mm:ss")), who,
                           journalActionLabel(row.action), journalSummary(row));
    if (!row.userName.isEmpty() && row.userName != who)
        out += QStringLiteral("Nom du compte à ce moment : %1\n").arg(row.userName);
    if (row.record.isEmpty())
        return out;
    // A settings change with readable changes shows old and new values instead of the raw record;
    // with none it falls through to the record text below.
    if (row.action == QLatin1String(journalActions::settingsChange.data())) {
        const std::vector<FieldChange> changes = settingsChanges(row.table, row.record);
        if (!changes.empty())
            return out + QStringLiteral("\nModifications (ancienne valeur → nouvelle) :\n") +
                   settingsChangesText(changes);
    }
    // Valid JSON is printed again with a two-space indent and non-ASCII characters left unescaped;
    // text that does not parse is shown as stored.
    const Json record = Json::parse(row.record.toStdString(), nullptr, false);
    const QString body =
        record.is_discarded() ? row.record : QString::fromStdString(record.dump(2, ' ', false));
    const bool deleted = row.action == QLatin1String(journalActions::deletion.data());
    return out +
           (deleted ? QStringLiteral("\nEnregistrement supprimé, tel qu’il était :\n")
                    : QStringLiteral("\nDétails :\n")) +
           body;
}

JournalModel::JournalModel(Store& store, QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store) {}

void JournalModel::setFilter(const JournalFilter& filter) {
    // Everything is replaced inside the reset, so views never see old rows under the new filter.
    // m_summaries is filled in step with m_rows because data() indexes it by row.
    beginResetModel();
    m_filter = filter;
    m_rows.clear();
    m_summaries.clear();
    m_accountNames.clear();
    try {
        for (const journal::Account& a : journal::accounts(m_store))
            m_accountNames.emplace(a.id, a.name);
        // Counting stops at kCountedUpTo + 1, enough to tell the screen there are more than
        // kCountedUpTo entries without counting them all.
        m_total = journal::count(m_store, m_filter, kCountedUpTo + 1);
        m_rows = journal::read(m_store, m_filter, kPage);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du journal impossible : ") +
                             QString::fromUtf8(e.what()));
        m_total = 0;
    }
    // A full page means more may follow; with exactly kPage entries in all, one more fetch returns
    // nothing and turns this off.
    m_more = static_cast<int>(m_rows.size()) == kPage;
    for (const JournalRow& r : m_rows)
        m_summaries.push_back(journalSummary(r));
    endResetModel();
}

// Prefers the account's current name by id. A failed login with no account id reads as an unknown
// name; otherwise the name stored with the entry is used, or a dash.
QString JournalModel::userLabel(const JournalRow& row) const {
    if (row.userId > 0) {
        const auto it = m_accountNames.find(row.userId);
        if (it != m_accountNames.end() && !it->second.isEmpty())
            return it->second;
    }
    if (row.userId <= 0 && row.action == QLatin1String(journalActions::loginFailed.data()))
        return QStringLiteral("Nom inconnu");
    return row.userName.isEmpty() ? QStringLiteral("—") : row.userName;
}

const JournalRow* JournalModel::rowAt(int row) const {
    // Null for any row outside what has been read, such as -1 when nothing is current.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    const JournalRow* r = rowAt(index.row());
    // Only the display role is served; column 3 gives the precomputed summary.
    if (!r || role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return formatDate(r->at, QStringLiteral("dd/MM/yyyy HH:mm"));
    case 1:
        return userLabel(*r);
    case 2:
        return journalActionLabel(r->action);
    default:
        return m_summaries[static_cast<size_t>(index.row())];
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString titles[] = {QStringLiteral("Date"), QStringLiteral("Utilisateur"),
                                     QStringLiteral("Action"), QStringLiteral("Détail")};
    return section >= 0 && section < 4 ? titles[section] : QVariant();
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_more;
}

void JournalModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent) || m_rows.empty())
        return;
    std::vector<JournalRow> more;
    try {
        // Continues after the id of the last row held; a read error stops further fetching instead
        // of retrying on each scroll.
        more = journal::read(m_store, m_filter, kPage, m_rows.back().id);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du journal impossible : ") +
                             QString::fromUtf8(e.what()));
        m_more = false;
        return;
    }
    m_more = static_cast<int>(more.size()) == kPage;
    if (more.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // Rows and summaries are appended together between beginInsertRows and endInsertRows, keeping
    // both vectors the same length.
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    for (JournalRow& r : more) {
        m_summaries.push_back(journalSummary(r));
        m_rows.push_back(std::move(r));
    }
    endInsertRows();
}

const QString JournalScreen::moduleId = QStringLiteral("journal");

JournalScreen::JournalScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("journalScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    QFrame* card = nullptr;
    QVBoxLayout* body = panelParts::fillWithCard(panel, card);
    layout->addWidget(panel);
    body->addWidget(panelParts::title(QStringLiteral("Journal des opérations"), card));
    // Returning here also skips the observer, so reloadUsers and applyFilter, which use the filter
    // widgets, never run for a non-owner.
    if (!m_context.accounts.isOwner()) {
        // The navigation never leads a cashier here; nothing is read if something else does.
        body->addWidget(panelParts::text(QStringLiteral("Accès réservé au propriétaire."), card));
        layout->addStretch(1);
        return;
    }
    body->addWidget(panelParts::text(
        QStringLiteral(
            "Suppressions, corrections de stock, restaurations, réinitialisations, modifications des "
            "paramètres, connexions et clôtures, les plus récentes d’abord. Le journal ne peut être ni "
            "modifié ni effacé."),
        card));

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_action = new QComboBox(card);
    m_action->setObjectName(QStringLiteral("journalAction"));
    // The first item carries an empty action, which applyFilter passes on as no action filter.
    m_action->addItem(QStringLiteral("Toutes les actions"), QString());
    for (const ActionLabel& a : kActions)
        m_action->addItem(QString::fromUtf8(a.label),
                          QString::fromLatin1(a.action.data(), static_cast<qsizetype>(a.action.size())));
    m_user = new QComboBox(card);
    m_user->setObjectName(QStringLiteral("journalUser"));
    m_byDay = new QCheckBox(QStringLiteral("Jour :"), card);
    m_byDay->setObjectName(QStringLiteral("journalByDay"));
    // The day picker starts on today's local date and stays disabled until the day box is ticked.
    m_day = new QDateEdit(m_context.clock.now().toLocalTime().date(), card);
    m_day->setObjectName(QStringLiteral("journalDay"));
    m_day->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_day->setCalendarPopup(true);
    m_day->setEnabled(false);
    // The whole date shows, however the style pads the field: measured in the style's font.
    m_day->ensurePolished();
    m_day->setMinimumWidth(m_day->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 48);
    m_search = panelParts::searchField(QStringLiteral("Rechercher…"), QStringLiteral("journalSearch"), card);
    filters->addWidget(m_action, 1);
    filters->addWidget(m_user, 1);
    filters->addWidget(m_byDay);
    filters->addWidget(m_day);
    body->addLayout(filters);
    body->addWidget(m_search);
    m_count = panelParts::text(QString(), card);
    m_count->setObjectName(QStringLiteral("journalCount"));
    body->addWidget(m_count);

    m_model = new JournalModel(m_context.store, this);
    m_table = new QTableView(card);
    m_table->setObjectName(QStringLiteral("journalTable"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The longest action and a long name whole; the detail takes the rest.
    const QFontMetrics metrics(m_table->font());
    // The action column fits the longest label in kActions plus 28 pixels; reloadUsers later
    // resizes the user column to the account names.
    int actionWidth = 0;
    for (const ActionLabel& a : kActions)
        actionWidth = std::max(actionWidth, metrics.horizontalAdvance(QString::fromUtf8(a.label)));
    m_table->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("Échecs, nom inconnu")) + 28);
    m_table->setColumnWidth(2, actionWidth + 28);
    m_table->setMinimumHeight(260);
    body->addWidget(m_table, 1);
    m_record = new QPlainTextEdit(card);
    m_record->setObjectName(QStringLiteral("journalRecord"));
    m_record->setReadOnly(true);
    m_record->setPlaceholderText(QStringLiteral("Choisissez une entrée pour la lire en entier."));
    m_record->setMinimumHeight(160);
    body->addWidget(m_record);

    connect(m_action, &QComboBox::currentIndexChanged, this, &JournalScreen::applyFilter);
    connect(m_user, &QComboBox::currentIndexChanged, this, &JournalScreen::applyFilter);
    // Ticking or clearing the box re-filters either way; a new date re-filters only while the day
    // filter is on.
    connect(m_byDay, &QCheckBox::toggled, this, [this](bool on) {
        m_day->setEnabled(on);
        applyFilter();
    });
    connect(m_day, &QDateEdit::dateChanged, this, [this] {
        if (m_byDay->isChecked())
            applyFilter();
    });
    connect(m_search, &QLineEdit::textChanged, this, &JournalScreen::applyFilter);
    // showEntry goes through rowAt, so an invalid current index clears the entry text.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showEntry(current.row()); });
    // The user list is rebuilt before filtering, so applyFilter reads a combo that holds the
    // current accounts.
    new ObservedQuery(
        m_context.store, {QStringLiteral("journal")},
        [this] {
            reloadUsers();
            applyFilter();
        },
        this);
}

void JournalScreen::reloadUsers() {
    // The chosen account id is kept across the rebuild; if that account is gone, findData returns
    // -1 and the choice falls back to all users.
    const qint64 chosen = m_user->currentData().toLongLong();
    std::vector<journal::Account> accounts;
    try {
        accounts = journal::accounts(m_context.store);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du journal impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // By account, each once under its current name; the failed logins under
    // a name no account has come apart, at the end.
    const QSignalBlocker block(m_user);
    m_user->clear();
    m_user->addItem(QStringLiteral("Tous les utilisateurs"), qint64(0));
    for (const journal::Account& a : accounts)
        m_user->addItem(a.name.isEmpty() ? QStringLiteral("Compte n° %1").arg(a.id) : a.name, a.id);
    m_user->insertSeparator(m_user->count());
    // kUnknownName is the filter value for failed logins under a name no account has, listed after
    // the separator.
    m_user->addItem(QStringLiteral("Échecs de connexion, nom inconnu"), journal::kUnknownName);
    m_user->setCurrentIndex(std::max(0, m_user->findData(chosen)));
    // The user column shows the accounts' current names: as wide as the
    // longest of them, within a bound that leaves the detail its room.
    if (m_table) {
        const QFontMetrics metrics(m_table->font());
        int widest = metrics.horizontalAdvance(QStringLiteral("Échecs, nom inconnu"));
        for (const journal::Account& a : accounts)
            widest = std::max(widest, metrics.horizontalAdvance(a.name));
        // Example: a widest name of 400 pixels is capped to 320, giving a column of 348.
        m_table->setColumnWidth(1, std::min(widest, 320) + 28);
    }
}

void JournalScreen::applyFilter() {
    JournalFilter filter;
    filter.action = m_action->currentData().toString();
    filter.userId = m_user->currentData().toLongLong();
    if (m_byDay->isChecked())
        filter.day = m_day->date().toString(Qt::ISODate);
    filter.search = m_search->text();
    m_model->setFilter(filter);
    const qint64 total = m_model->total();
    // Since the count stops at kCountedUpTo + 1, any larger total is shown only as more than
    // kCountedUpTo.
    m_count->setText(total == 0 ? QStringLiteral("Aucune entrée.")
                     : total > JournalModel::kCountedUpTo
                         ? QStringLiteral("Plus de %1 entrées.")
                               .arg(formatGroupedDigits(double(JournalModel::kCountedUpTo)))
                         : QStringLiteral("%1 entrée(s).").arg(total));
    // The model reset drops the selection, so the entry text is cleared to match.
    m_record->clear();
}

void JournalScreen::showEntry(int row) {
    // m_model is null for a non-owner, and a row outside what was read clears the text.
    const JournalRow* r = m_model ? m_model->rowAt(row) : nullptr;
    m_record->setPlainText(r ? journalRecordText(*r, m_model->userLabel(*r)) : QString());
}

} // namespace korivano
