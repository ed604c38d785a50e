#include "modules/media/MediaImport.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/common/SearchText.h"
#include "modules/media/DelimitedText.h"
#include "modules/media/MediaIdentity.h"
#include "modules/media/XlsxReader.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>

namespace korivano {

namespace {

// The part of the file name after its last ".", lower-cased; the whole name when it has none.
QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

// A field as the database reads it out of a record on its own: true and false
// as 1 and 0, an object or a list as its JSON text.
Json asColumnValue(const Json& value) {
    if (value.is_boolean())
        return Json(value.get<bool>() ? 1 : 0);
    if (value.is_object() || value.is_array())
        return Json(value.dump());
    return value;
}

// Reads the list [title, category, language] that json_extract gives for a
// record straight into the texts its identity key is made of, without
// building a JSON document for each record. Each field counts as it would read
// alone (see asColumnValue); a field holding an object or a list stops the
// reading so that the record takes the long way.
class IdentityFields final : public nlohmann::json_sax<Json> {
public:
    QString key() const { return foldText(m_text[0]) + u'|' + m_category + u'|' + foldText(m_text[2]); }

    bool null() override { return field({}); }
    bool boolean(bool v) override { return field(v ? QStringLiteral("1") : QStringLiteral("0")); }
    bool number_integer(number_integer_t v) override { return field(plainDecimal(static_cast<double>(v))); }
    bool number_unsigned(number_unsigned_t v) override { return field(plainDecimal(static_cast<double>(v))); }
    bool number_float(number_float_t v, const string_t&) override { return field(plainDecimal(v)); }
    bool string(string_t& v) override {
        if (m_count == 1)
            m_category = QString::fromStdString(v);
        return field(QString::fromStdString(v));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return !std::exchange(m_inList, true); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool field(QString text) {
        if (m_count < 3)
            m_text[m_count] = std::move(text);
        ++m_count;
        return true;
    }

    QString m_text[3];
    QString m_category; // only a text counts as a category
    int m_count = 0;
    bool m_inList = false;
};

} // namespace

MediaImport::MediaImport(const AppContext& context)
    : m_context(context) {}

bool MediaImport::downloadImportTemplate() {
    const CommandResult written = m_context.host.download(kImportTemplateName, importTemplateBytes());
    if (!written.ok()) {
        diagnosticLog::write(QStringLiteral("Téléchargement du modèle d’import impossible : ") +
                             written.error.value_or(QString()));
        return false;
    }
    return true;
}

std::optional<MediaImportSummary> MediaImport::importMediaFile() {
    // Checked before the dialog, so that a cashier's file is never read.
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    // Each import asks afresh, so the same file can be chosen again.
    const HostServices::DialogResult chosen = m_context.host.openDialog(
        {mediaImportMessages::dialogTitle,
         false,
         {{mediaImportMessages::filterName,
           {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx")}}}});
    if (chosen.error)
        diagnosticLog::write(QStringLiteral("Fenêtre d’ouverture indisponible : ") + *chosen.error);
    if (!chosen.path)
        return std::nullopt;
    return importChosenFile(*chosen.path);
}

std::optional<MediaImportSummary> MediaImport::importChosenFile(const QString& path) {
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    const QString extension = extensionOf(path);
    if (extension != u"txt" && extension != u"csv" && extension != u"xlsx") {
        m_context.dialogs.showMessage(mediaImportMessages::unsupported);
        return std::nullopt;
    }
    try {
        std::optional<std::vector<ImportRecord>> records = readRecords(path, extension);
        if (!records)
            return std::nullopt;
        ImportValidation valid = validateImportRows(*records);
        records.reset(); // the rows are not needed while the media are stored

        MediaImportSummary summary;
        summary.errors = std::move(valid.errors);
        m_context.store.transaction([&] {
            DuplicateFilter kept = filterDuplicateMedia(std::move(valid.media), catalogueKeys());
            summary.duplicates = kept.duplicates;
            // Record by record inside the one transaction, so that the whole
            // batch is never held as JSON records at once.
            for (const Media& m : kept.retained)
                m_context.store.add("medias", m.toJson());
            summary.added = static_cast<int>(kept.retained.size());
        });
        m_context.dialogs.showMessage(
            importSummaryMessage(summary.added, summary.duplicates, summary.errors));
        return summary;
    } catch (const StoreError& e) {
        return failed(QStringLiteral("Import de médias refusé par la base : ") + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return failed(QStringLiteral("Import de médias impossible : ") + QString::fromUtf8(e.what()));
    }
}

std::optional<std::vector<ImportRecord>> MediaImport::readRecords(const QString& path,
                                                                  const QString& extension) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed(QStringLiteral("Lecture de la liste %1 impossible : %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failed(QStringLiteral("Lecture de la liste %1 impossible : %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    file.close();
    if (extension != u"xlsx")
        return parseDelimitedText(decodeImportText(bytes));
    const XlsxSheet sheet = readXlsxFirstSheet(bytes);
    if (!sheet.ok()) {
        failed(QStringLiteral("Classeur %1 illisible : %2").arg(path, *sheet.error));
        return std::nullopt;
    }
    return rowsToRecords(sheet.rows);
}

// The identity of every media of the catalogue. Its three fields come out of
// one json_extract per record as a small JSON array, read straight into the
// key: this runs over the whole catalogue at each import, so no JSON document
// is built per record.
QSet<QString> MediaImport::catalogueKeys() {
    QSet<QString> keys;
    keys.reserve(static_cast<qsizetype>(m_context.store.count("medias")));
    SqliteStatement st(m_context.store.db(),
                       "SELECT json_extract(data, '$.title', '$.category', '$.language') FROM medias");
    while (st.step()) {
        const std::string_view listed = st.columnText(0);
        IdentityFields fields;
        if (Json::sax_parse(listed, &fields)) {
            keys.insert(fields.key());
            continue;
        }
        const Json values = Json::parse(listed, nullptr, false);
        Json media = Json::object();
        const char* const names[] = {"title", "category", "language"};
        if (values.is_array())
            for (size_t c = 0; c < 3 && c < values.size(); ++c)
                if (Json value = asColumnValue(values[c]); !value.is_null())
                    media[names[c]] = std::move(value);
        keys.insert(mediaIdentityKey(media));
    }
    return keys;
}

std::optional<MediaImportSummary> MediaImport::failed(const QString& logText) {
    diagnosticLog::write(logText);
    m_context.dialogs.showMessage(mediaImportMessages::readFailed);
    return std::nullopt;
}

} // namespace korivano
