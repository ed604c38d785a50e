#include "modules/media/logic/XlsxReader.h"

#include "modules/media/logic/XmlScanner.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <charconv>
#include <string_view>
#include <utility>

namespace korivano {

namespace {

// The largest sheet the format allows: column XFD, row 1,048,576.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

struct XlsxFailure {
    QString text;
    bool tooManyRows = false;
};

[[noreturn]] void fail(const QString& text) {
    throw XlsxFailure{text};
}

// The scanner met something it does not fully understand: the part is read
// again with QXmlStreamReader.
struct ScanUnsure {};

// Follows the XML lexically as it streams by, to stop a single token (a text, a
// comment, a tag) from growing without end: the parser keeps each token whole
// in memory, so one endless text would fill memory long before the workbook's
// expansion limit. Package parts never carry a document type declaration, and
// entity tricks live there, so one is refused outright. The parser also keeps
// every open element (a few hundred bytes each) and compares each attribute of
// a tag with all the others: a few kilobytes that inflate to millions of nested
// elements, or to one tag of millions of attributes, would take gigabytes or
// hours, so both are bounded far beyond what any spreadsheet part uses.
class TokenWatch {
public:
    explicit TokenWatch(std::int64_t maxToken)
        : m_maxToken(maxToken) {}

    bool feed(const char* data, qint64 size) {
        for (qint64 i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            m_recent = (m_recent << 8) | c;
            ++m_length;
            switch (m_state) {
            case State::Text:
                if (c == '<') {
                    m_state = State::Tag;
                    m_length = 1;
                    m_tagLength = 0;
                    m_closing = false;
                    m_bang = false;
                    m_attributes = 0;
                }
                break;
            case State::Tag:
                ++m_tagLength;
                if (m_tagLength == 1 && (c == '/' || c == '!')) {
                    m_closing = c == '/';
                    m_bang = c == '!';
                } else if (m_tagLength == 1 && c == '?') {
                    m_state = State::Instruction;
                } else if (m_tagLength == 2 && (m_recent & 0xFFFF) == tail("!D")) {
                    return false;
                } else if (m_tagLength == 3 && (m_recent & 0xFFFFFF) == tail("!--")) {
                    m_state = State::Comment;
                } else if (m_tagLength == 8 && m_recent == tail("![CDATA[")) {
                    m_state = State::CData;
                } else if (c == '"' || c == '\'') {
                    m_state = State::Quoted;
                    m_quote = c;
                } else if (c == '=' && ++m_attributes > kMaxAttributes) {
                    return false;
                } else if (c == '>') {
                    if (!tagEnded())
                        return false;
                }
                break;
            case State::Quoted:
                if (c == m_quote)
                    m_state = State::Tag;
                break;
            case State::Comment:
                if ((m_recent & 0xFFFFFF) == tail("-->"))
                    ended();
                break;
            case State::CData:
                if ((m_recent & 0xFFFFFF) == tail("]]>"))
                    ended();
                break;
            case State::Instruction:
                if ((m_recent & 0xFFFF) == tail("?>"))
                    ended();
                break;
            }
            if (m_length > m_maxToken)
                return false;
        }
        return true;
    }

private:
    enum class State { Text, Tag, Quoted, Comment, CData, Instruction };

    static constexpr std::uint64_t tail(std::string_view bytes) {
        std::uint64_t v = 0;
        for (const char b : bytes)
            v = (v << 8) | static_cast<unsigned char>(b);
        return v;
    }
    void ended() {
        m_state = State::Text;
        m_length = 0;
    }
    // An element opens or closes at the end of its tag ("<!..." ones are comments,
    // CDATA or refused above).
    bool tagEnded() {
        const bool selfClosing = ((m_recent >> 8) & 0xFF) == '/';
        if (m_closing) {
            if (m_depth > 0)
                --m_depth;
        } else if (!selfClosing && !m_bang && ++m_depth > kMaxDepth) {
            return false;
        }
        ended();
        return true;
    }

    static constexpr std::int64_t kMaxDepth = 4096;
    static constexpr std::int64_t kMaxAttributes = 4096;

    std::int64_t m_maxToken;
    State m_state = State::Text;
    bool m_closing = false;        // the tag under way is an end tag
    bool m_bang = false;           // the tag under way starts with "<!"
    std::int64_t m_attributes = 0; // of the tag under way
    std::int64_t m_depth = 0;      // elements open
    unsigned char m_quote = 0;
    std::uint64_t m_recent = 0; // the last eight bytes
    std::int64_t m_length = 0;  // bytes of the token under way
    std::int64_t m_tagLength = 0;
};

// Hands the XML parser the inflated bytes of one zip entry and stops it, as a
// read error, once the workbook has expanded beyond its budget or a token
// beyond its own.
class CappedEntry final : public QIODevice {
public:
    // watchTokens is false for a reader that bounds its tokens itself.
    CappedEntry(QuaZipFile& entry, std::int64_t& used, std::int64_t budget, std::int64_t maxToken,
                bool watchTokens = true)
        : m_entry(entry)
        , m_used(used)
        , m_budget(budget)
        , m_watch(maxToken)
        , m_watchTokens(watchTokens) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool overBudget() const { return m_overBudget; }
    bool broken() const { return m_broken; }
    bool refusedToken() const { return m_refusedToken; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_overBudget || m_broken || m_refusedToken)
            return -1;
        const qint64 n = m_entry.read(data, maxSize);
        if (n < 0) {
            m_broken = true;
            return -1;
        }
        m_used += n;
        if (m_used > m_budget) {
            m_overBudget = true;
            return -1;
        }
        if (m_watchTokens && !m_watch.feed(data, n)) {
            m_refusedToken = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile& m_entry;
    std::int64_t& m_used;
    std::int64_t m_budget;
    TokenWatch m_watch;
    bool m_watchTokens;
    bool m_overBudget = false;
    bool m_broken = false;
    bool m_refusedToken = false;
};

struct Relationship {
    QString type;
    QString target; // part name inside the package, without a leading "/"
};

bool typeIs(const QString& type, QStringView kind) {
    return type.endsWith(QLatin1Char('/') + kind.toString());
}

// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString resolveTarget(const QString& sourcePart, const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    QString path = QDir::cleanPath(sourcePart.left(slash + 1) + target);
    while (path.startsWith(QStringLiteral("../")))
        path.remove(0, 3);
    return path;
}

// "BC12" → column 54 (0-based 53), row 12; anything else fails.
void parseReference(QStringView ref, int& column, int& row) {
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z' || i >= 3)
            fail(QStringLiteral("invalid cell reference ") + ref.toString());
        col = col * 26 + (c - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size() || col > kMaxColumns)
        fail(QStringLiteral("invalid cell reference ") + ref.toString());
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        if (c < u'0' || c > u'9' || r > kMaxRows)
            fail(QStringLiteral("invalid cell reference ") + ref.toString());
        r = r * 10 + (c - u'0');
    }
    if (r < 1 || r > kMaxRows)
        fail(QStringLiteral("invalid cell reference ") + ref.toString());
    column = col - 1;
    row = static_cast<int>(r - 1);
}

// The number a numeric cell holds, read the way QStringView::toDouble reads it.
// Cells hold plain decimals ("1500", "-0.25", "1.5E3"): those are read
// directly, which gives the same correctly rounded double; anything else
// (blanks, a "+", "inf", an overflow) goes through toDouble itself.
std::optional<double> cellNumber(QStringView text) {
    char digits[32];
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (n == qsizetype(sizeof digits) ||
            !((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'e' || u == u'E'))
            break;
        digits[n++] = static_cast<char>(u);
    }
    if (n > 0 && n == text.size()) {
        double value = 0;
        const auto [end, ec] = std::from_chars(digits, digits + n, value);
        if (ec == std::errc() && end == digits + n)
            return value;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

int parseRowNumber(QStringView text) {
    bool ok = false;
    const qint64 r = text.toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        fail(QStringLiteral("invalid row number ") + text.toString());
    return static_cast<int>(r - 1);
}

class Package {
public:
    Package(const QByteArray& bytes, const XlsxLimits& limits)
        : m_bytes(bytes)
        , m_limits(limits) {
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_zip.setIoDevice(&m_buffer);
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("not a zip archive (error %1)").arg(m_zip.getZipError()));
    }
    ~Package() { m_zip.close(); }

    bool has(const QString& part) { return m_zip.setCurrentFile(part, QuaZip::csInsensitive); }

    // Runs parse over the XML of a part; the part's own budget comes on top of
    // the workbook's.
    template <typename F> void stream(const QString& part, std::int64_t partBudget, F&& parse) {
        if (!has(part))
            fail(QStringLiteral("missing part ") + part);
        QuaZipFile entry(&m_zip);
        if (!entry.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot open part %1 (error %2)").arg(part).arg(entry.getZipError()));
        std::int64_t partUsed = 0;
        const std::int64_t budget = std::min(partBudget, m_limits.maxExpandedBytes - m_used);
        CappedEntry device(entry, partUsed, budget, m_limits.maxTokenBytes);
        QXmlStreamReader xml(&device);
        parse(xml);
        m_used += partUsed;
        if (device.overBudget())
            fail(QStringLiteral("part %1 expands beyond the limit").arg(part));
        if (device.refusedToken())
            fail(QStringLiteral("part %1 holds a document type, an endless XML token or markup beyond bounds")
                     .arg(part));
        if (device.broken())
            fail(QStringLiteral("part %1 is damaged (error %2)").arg(part).arg(entry.getZipError()));
        if (xml.hasError())
            fail(QStringLiteral("malformed XML in %1: %2").arg(part, xml.errorString()));
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            fail(QStringLiteral("part %1 is damaged (error %2)").arg(part).arg(entry.getZipError()));
    }

    // Runs scan over the XML of a part with the scanner. False when the scanner
    // was unsure of the part or the reading failed in any way (a limit, a damaged
    // entry, a fault in the content): the caller then reads the part again with
    // stream, whose parser decides what is read and what is refused.
    template <typename F> bool scan(const QString& part, std::int64_t partBudget, F&& scan) {
        if (!m_limits.useScanner || !has(part))
            return false;
        QuaZipFile entry(&m_zip);
        if (!entry.open(QIODevice::ReadOnly))
            return false;
        std::int64_t partUsed = 0;
        const std::int64_t budget = std::min(partBudget, m_limits.maxExpandedBytes - m_used);
        CappedEntry device(entry, partUsed, budget, m_limits.maxTokenBytes, false);
        XmlScanner xml(device, m_limits.maxTokenBytes);
        try {
            scan(xml);
        } catch (const ScanUnsure&) {
            return false;
        } catch (const XlsxFailure&) {
            return false;
        }
        if (device.overBudget() || device.broken())
            return false;
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            return false;
        m_used += partUsed;
        return true;
    }

    QHash<QString, Relationship> relationships(const QString& sourcePart) {
        QHash<QString, Relationship> out;
        const QString rels = sourcePart.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartOf(sourcePart);
        if (!has(rels))
            return out;
        stream(rels, m_limits.maxExpandedBytes, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement() || xml.name() != u"Relationship")
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                if (a.value(QLatin1String("TargetMode")) == u"External")
                    continue;
                out.insert(a.value(QLatin1String("Id")).toString(),
                           {a.value(QLatin1String("Type")).toString(),
                            resolveTarget(sourcePart, a.value(QLatin1String("Target")).toString())});
            }
        });
        return out;
    }

    const XlsxLimits& limits() const { return m_limits; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    XlsxLimits m_limits;
    std::int64_t m_used = 0;
};

// The text of a shared or inline string: its own <t>, or the <t> of its runs,
// without the phonetic hints.
QString stringItemText(QXmlStreamReader& xml) {
    const QString element = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t")
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == u"rPh" || xml.name() == u"phoneticPr")
                xml.skipCurrentElement();
        } else if (xml.isEndElement() && xml.name() == element) {
            break;
        }
    }
    return text;
}

XmlScanner::Token step(XmlScanner& xml) {
    const XmlScanner::Token token = xml.next();
    if (token == XmlScanner::Token::Unsure)
        throw ScanUnsure{};
    return token;
}

// What readElementText(IncludeChildElements) does, on the scanner: the texts
// up to the end of the current element, those of its children included.
template <typename Sink> void scanElementText(XmlScanner& xml, Sink&& sink) {
    for (int depth = 1;;) {
        switch (step(xml)) {
        case XmlScanner::Token::StartElement:
            ++depth;
            break;
        case XmlScanner::Token::EndElement:
            if (--depth == 0)
                return;
            break;
        case XmlScanner::Token::Characters:
            sink();
            break;
        default:
            throw ScanUnsure{};
        }
    }
}

// What skipCurrentElement does, on the scanner.
void scanPastElement(XmlScanner& xml) {
    scanElementText(xml, [] {});
}

// stringItemText on the scanner; element is the local name of the item.
QString scanStringItem(XmlScanner& xml, std::string_view element) {
    QString text;
    for (;;) {
        switch (step(xml)) {
        case XmlScanner::Token::StartElement:
            if (xml.named("t"))
                scanElementText(xml, [&] { xml.appendText(text); });
            else if (xml.named("rPh") || xml.named("phoneticPr"))
                scanPastElement(xml);
            break;
        case XmlScanner::Token::EndElement:
            if (xml.named(element))
                return text;
            break;
        case XmlScanner::Token::Characters:
            break;
        default:
            throw ScanUnsure{};
        }
    }
}

// The text of a <v>: kept as bytes while it is plain ASCII (a number, an
// index), so that most values never become a QString.
class ValueText {
public:
    void clear() {
        m_bytes.clear();
        m_plain = true;
        m_text.clear();
    }
    void add(const XmlScanner& xml) {
        if (m_plain && xml.textIsPlain()) {
            m_bytes.append(xml.rawText());
            return;
        }
        if (m_plain) {
            m_text = QString::fromLatin1(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()));
            m_plain = false;
        }
        xml.appendText(m_text);
    }
    bool plain() const { return m_plain; }
    std::string_view bytes() const { return m_bytes; }
    QString text() const {
        return m_plain ? QString::fromLatin1(m_bytes.data(), static_cast<qsizetype>(m_bytes.size())) : m_text;
    }

private:
    std::string m_bytes;
    bool m_plain = true;
    QString m_text;
};

// The value of a run of ASCII digits of at most nine, the way toLongLong reads
// it; nothing for anything else, which goes through toLongLong itself.
std::optional<int> shortDigits(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Attribute bytes as UTF-16 for the readers of references and row numbers,
// which then read exactly what they read from the XML parser.
template <typename F> auto withText(std::string_view bytes, F&& read) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return read(QStringView(text));
}

// The t attribute of a cell; a number when absent or unknown.
enum class CellType { Number, SharedString, InlineString, Boolean, Text };

CellType cellType(QStringView t) {
    if (t == u"s")
        return CellType::SharedString;
    if (t == u"inlineStr")
        return CellType::InlineString;
    if (t == u"b")
        return CellType::Boolean;
    if (t == u"str" || t == u"e" || t == u"d")
        return CellType::Text; // formula text, error code, date as text
    return CellType::Number;
}

// The same on the scanner's bytes.
CellType cellType(std::string_view t) {
    if (sameBytes(t, "s"))
        return CellType::SharedString;
    if (sameBytes(t, "inlineStr"))
        return CellType::InlineString;
    if (sameBytes(t, "b"))
        return CellType::Boolean;
    if (sameBytes(t, "str") || sameBytes(t, "e") || sameBytes(t, "d"))
        return CellType::Text; // formula text, error code, date as text
    return CellType::Number;
}

class SheetBuilder {
public:
    SheetBuilder(std::vector<SheetRow>& rows, const std::vector<QString>& shared, const XlsxLimits& limits)
        : m_rows(rows)
        , m_shared(shared)
        , m_maxCells(limits.maxGridCells)
        , m_maxRows(limits.maxRows) {}

    void read(QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"row") {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                m_row = r.isEmpty() ? m_row + 1 : parseRowNumber(r);
                m_column = -1;
            } else if (xml.name() == u"c") {
                readCell(xml);
            }
        }
    }

private:
    void readCell(QXmlStreamReader& xml) {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        const CellType type = cellType(a.value(QLatin1String("t")));
        int row = m_row < 0 ? 0 : m_row;
        int column = m_column + 1;
        if (!ref.isEmpty())
            parseReference(ref, column, row);
        if (column >= kMaxColumns)
            fail(QStringLiteral("cell beyond the last column"));
        m_row = row;
        m_column = column;

        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"c")
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"v") {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
            } else if (xml.name() == u"is") {
                inlineText = stringItemText(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            return;

        SheetCell cell;
        if (type == CellType::InlineString) {
            if (hasInline)
                cell = inlineText;
        } else if (hasValue) {
            cell = valueCell(type, value);
        }
        // A styled cell without a value is an empty cell.
        if (!std::holds_alternative<std::monostate>(cell))
            place(row, column, std::move(cell));
    }

    // The same on the scanner: the start of the cell is the current token.
    void readCell(XmlScanner& xml) {
        const XmlScanner::Attribute ref = xml.attribute("r");
        const XmlScanner::Attribute t = xml.attribute("t");
        if (!ref.plain || !t.plain)
            throw ScanUnsure{};
        const CellType type = cellType(t.value);
        int row = m_row < 0 ? 0 : m_row;
        int column = m_column + 1;
        if (!ref.value.empty())
            scanReference(ref.value, column, row);
        if (column >= kMaxColumns)
            fail(QStringLiteral("cell beyond the last column"));
        m_row = row;
        m_column = column;

        m_value.clear();
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        for (;;) {
            const XmlScanner::Token token = step(xml);
            if (token == XmlScanner::Token::EndElement && xml.named("c"))
                break;
            if (token == XmlScanner::Token::EndDocument)
                throw ScanUnsure{};
            if (token != XmlScanner::Token::StartElement)
                continue;
            if (xml.named("v")) {
                m_value.clear();
                scanElementText(xml, [&] { m_value.add(xml); });
                hasValue = true;
            } else if (xml.named("is")) {
                inlineText = scanStringItem(xml, "is");
                hasInline = true;
            } else {
                scanPastElement(xml);
            }
        }

        SheetCell cell;
        if (type == CellType::InlineString) {
            if (hasInline)
                cell = std::move(inlineText);
        } else if (hasValue) {
            cell = scannedValueCell(type);
        }
        if (!std::holds_alternative<std::monostate>(cell))
            place(row, column, std::move(cell));
    }

    // What a <v> holds, by the cell's type.
    SheetCell valueCell(CellType type, const QString& value) const {
        if (type == CellType::SharedString) {
            bool ok = false;
            const qint64 index = QStringView(value).trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= static_cast<qint64>(m_shared.size()))
                fail(QStringLiteral("shared string %1 out of range").arg(value.left(20)));
            return m_shared[static_cast<size_t>(index)];
        }
        if (type == CellType::Boolean)
            return QString(value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        if (type == CellType::Text)
            return value;
        if (const std::optional<double> n = cellNumber(value))
            return *n;
        if (!value.trimmed().isEmpty())
            return value;
        return {};
    }

    // valueCell for the scanned <v>, with the common plain cases read from the
    // bytes: a shared string's index in digits, a number in plain decimals.
    SheetCell scannedValueCell(CellType type) const {
        if (m_value.plain()) {
            const std::string_view bytes = m_value.bytes();
            if (type == CellType::SharedString) {
                if (const std::optional<int> index = shortDigits(bytes)) {
                    if (static_cast<size_t>(*index) >= m_shared.size())
                        fail(QStringLiteral("shared string out of range"));
                    return m_shared[static_cast<size_t>(*index)];
                }
            } else if (type == CellType::Number && !bytes.empty() && bytes.size() <= 32 &&
                       bytes.find_first_not_of("0123456789.-eE") == std::string_view::npos) {
                // As cellNumber reads such a text.
                double value = 0;
                const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
                if (ec == std::errc() && end == bytes.data() + bytes.size())
                    return value;
            }
        }
        return valueCell(type, m_value.text());
    }

    // parseReference on the bytes of r: the common "BC12" read directly, any
    // other form by parseReference itself.
    static void scanReference(std::string_view ref, int& column, int& row) {
        std::size_t i = 0;
        int col = 0;
        while (i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z')
            col = col * 26 + (ref[i++] - 'A' + 1);
        const std::optional<int> r = shortDigits(ref.substr(i));
        if (i > 0 && r && ref.size() - i <= 7 && col <= kMaxColumns && *r >= 1 && *r <= kMaxRows) {
            column = col - 1;
            row = *r - 1;
            return;
        }
        withText(ref, [&](QStringView text) {
            parseReference(text, column, row);
            return 0;
        });
    }

public:
    // SheetBuilder::read on the scanner.
    void read(XmlScanner& xml) {
        for (;;) {
            const XmlScanner::Token token = step(xml);
            if (token == XmlScanner::Token::EndDocument)
                return;
            if (token != XmlScanner::Token::StartElement)
                continue;
            if (xml.named("row")) {
                const XmlScanner::Attribute r = xml.attribute("r");
                if (!r.plain)
                    throw ScanUnsure{};
                if (r.value.empty())
                    m_row = m_row + 1;
                else if (const std::optional<int> n = shortDigits(r.value); n && *n >= 1 && *n <= kMaxRows)
                    m_row = *n - 1;
                else
                    m_row = withText(r.value, [](QStringView text) { return parseRowNumber(text); });
                m_column = -1;
            } else if (xml.named("c")) {
                readCell(xml);
            }
        }
    }

private:
    void place(int row, int column, SheetCell&& cell) {
        if (static_cast<size_t>(row) >= m_rows.size()) {
            if (static_cast<std::int64_t>(row) >= m_maxRows)
                throw XlsxFailure{QStringLiteral("the sheet holds more than %1 rows").arg(m_maxRows), true};
            m_cells += static_cast<std::int64_t>(row) + 1 - static_cast<std::int64_t>(m_rows.size());
            checkCells();
            m_rows.resize(static_cast<size_t>(row) + 1);
        }
        SheetRow& cells = m_rows[static_cast<size_t>(row)];
        if (static_cast<size_t>(column) >= cells.size()) {
            m_cells += static_cast<std::int64_t>(column) + 1 - static_cast<std::int64_t>(cells.size());
            checkCells();
            // A row is most often as wide as the one before: one allocation rather
            // than one per doubling. That width was counted, so the room stays bounded.
            if (cells.empty() && m_lastRow != row && m_lastRow >= 0 &&
                static_cast<size_t>(m_lastRow) < m_rows.size())
                cells.reserve(
                    std::max(static_cast<size_t>(column) + 1, m_rows[static_cast<size_t>(m_lastRow)].size()));
            cells.resize(static_cast<size_t>(column) + 1);
        }
        m_lastRow = row;
        cells[static_cast<size_t>(column)] = std::move(cell);
    }

    void checkCells() const {
        if (m_cells > m_maxCells)
            fail(QStringLiteral("the sheet spreads over more than %1 cells").arg(m_maxCells));
    }

    std::vector<SheetRow>& m_rows;
    const std::vector<QString>& m_shared;
    std::int64_t m_maxCells;
    std::int64_t m_maxRows;
    std::int64_t m_cells = 0; // rows and cells of the grid, gaps included
    int m_row = -1;
    int m_column = -1;
    ValueText m_value;  // of the cell being scanned
    int m_lastRow = -1; // where the last cell was placed
};

std::vector<QString> readSharedStrings(Package& package, const QString& part) {
    std::vector<QString> strings;
    const bool scanned = package.scan(part, package.limits().maxSharedStringBytes, [&](XmlScanner& xml) {
        for (XmlScanner::Token token; (token = step(xml)) != XmlScanner::Token::EndDocument;)
            if (token == XmlScanner::Token::StartElement && xml.named("si"))
                strings.push_back(scanStringItem(xml, "si"));
    });
    if (scanned)
        return strings;
    std::vector<QString>().swap(strings);
    package.stream(part, package.limits().maxSharedStringBytes, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                strings.push_back(stringItemText(xml));
        }
    });
    return strings;
}

// The relationship ids of the workbook's sheets, in the workbook's order.
QStringList sheetIds(Package& package, const QString& workbook) {
    QStringList ids;
    package.stream(workbook, package.limits().maxExpandedBytes, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"sheet")
                continue;
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    ids << a.value().toString();
        }
    });
    return ids;
}

} // namespace

XlsxSheet readXlsxFirstSheet(const QByteArray& bytes, const XlsxLimits& limits) {
    XlsxSheet sheet;
    try {
        Package package(bytes, limits);

        QString workbook;
        const QHash<QString, Relationship> root = package.relationships({});
        for (const Relationship& r : root)
            if (typeIs(r.type, u"officeDocument"))
                workbook = r.target;
        if (workbook.isEmpty())
            workbook = QStringLiteral("xl/workbook.xml");

        const QHash<QString, Relationship> parts = package.relationships(workbook);
        QString worksheet;
        for (const QString& id : sheetIds(package, workbook)) {
            const auto it = parts.find(id);
            if (it != parts.end() && typeIs(it->type, u"worksheet")) {
                worksheet = it->target;
                break;
            }
        }
        if (worksheet.isEmpty())
            fail(QStringLiteral("the workbook has no worksheet"));

        std::vector<QString> shared;
        for (const Relationship& r : parts)
            if (typeIs(r.type, u"sharedStrings") && package.has(r.target))
                shared = readSharedStrings(package, r.target);

        const bool scanned = package.scan(worksheet, limits.maxExpandedBytes, [&](XmlScanner& xml) {
            SheetBuilder(sheet.rows, shared, limits).read(xml);
        });
        if (!scanned) {
            std::vector<SheetRow>().swap(sheet.rows);
            SheetBuilder builder(sheet.rows, shared, limits);
            package.stream(worksheet, limits.maxExpandedBytes,
                           [&](QXmlStreamReader& xml) { builder.read(xml); });
        }
    } catch (const XlsxFailure& e) {
        sheet.rows.clear();
        sheet.rows.shrink_to_fit();
        sheet.error = e.text;
        sheet.tooManyRows = e.tooManyRows;
    } catch (const std::bad_alloc&) {
        sheet.rows.clear();
        sheet.rows.shrink_to_fit();
        sheet.error = QStringLiteral("out of memory while reading the workbook");
    }
    return sheet;
}

} // namespace korivano
