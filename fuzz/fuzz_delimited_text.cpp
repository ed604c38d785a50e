// The reader of text lists. Its line splitter cuts quote-free fields straight
// out of the line: on every line it gives the cells of the plain walk, one
// character at a time, that the import's rules describe. The bytes decode
// back to themselves when they are UTF-8, and the whole list reads into
// records within its bounds, each record then a media or an error line.

#include "FuzzCheck.h"

#include "modules/media/logic/DelimitedText.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

using namespace korivano;

namespace {

// The cells of one line, walked one character at a time.
QStringList walkLine(QStringView line, QChar delimiter) {
    QStringList cells;
    QString buffer;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"') {
            buffer += u'"';
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            cells << buffer.trimmed();
            buffer.clear();
        } else {
            buffer += c;
        }
    }
    cells << buffer.trimmed();
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = decodeImportText(bytes);
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strictText = strict(bytes); // decoded here: the decoder works when its result is taken
    if (!strict.hasError())
        FUZZ_CHECK(text.toUtf8() == bytes, "UTF-8 text does not decode to itself");
    else
        FUZZ_CHECK(text.size() == bytes.size(), "a Windows-1252 byte is not one character");

    int lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (++lines > 64)
            break;
        for (const QChar delimiter : {QChar(u'\t'), QChar(u';'), QChar(u',')})
            FUZZ_CHECK(splitDelimitedLine(line, delimiter) == walkLine(line, delimiter),
                       "a line splits otherwise than the character walk");
    }

    try {
        const std::vector<ImportRecord> records = parseDelimitedText(text);
        FUZZ_CHECK(static_cast<qsizetype>(records.size()) <= text.count(u'\n'),
                   "more records than lines after the header");
        for (const ImportRecord& r : records)
            FUZZ_CHECK(static_cast<qsizetype>(r.values.size()) == r.columns.size(),
                       "a record without one value per column");
        const ImportValidation valid = validateImportRows(records);
        FUZZ_CHECK(valid.media.size() + static_cast<std::size_t>(valid.errors.size()) == records.size(),
                   "each record is a media or an error line");
    } catch (const ListBeyondBounds&) {
        // Each cell or value stands for at least one character of a line or of the header.
        FUZZ_CHECK(text.size() > kMaxLineCells || qint64(text.size()) * text.size() > kMaxListCells,
                   "a short list refused as too large");
    }
    return 0;
}
