#include "core/Format.h"

#include "host/Clock.h"
#include "store/Records.h"
#include "store/Store.h"

#include <cmath>

namespace korivano {

namespace {

// A value that cannot be shown as an amount (NaN, and the infinities that a
// text such as "Infinity" reads as) counts as 0, like any other non-number.
double amountOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// The decimal digits of |round(value)|, exact for every finite double: beyond
// 2^53 a double is an integer already, and 'f' with 0 decimals writes it whole.
QString roundedDigits(double rounded) {
    return QString::number(std::fabs(rounded), 'f', 0);
}

QString groupDigits(const QString& digits, QChar separator) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

QString formatRounded(double value, QChar separator) {
    const double rounded = roundHalfUp(amountOrZero(value));
    const QString digits = groupDigits(roundedDigits(rounded), separator);
    return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// ---- Amount in words -------------------------------------------------------

const char* const kUnits[] = {"",     "un",  "deux", "trois", "quatre", "cinq",     "six",    "sept", "huit",
                              "neuf", "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize"};
const char* const kTens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

// 1–99. "quatre-vingts" loses its "s" right before "mille".
QString wordsBelow100(int n, bool beforeMille) {
    if (n <= 16)
        return QString::fromUtf8(kUnits[n]);
    if (n < 20)
        return QStringLiteral("dix-") + QString::fromUtf8(kUnits[n - 10]);
    if (n < 70) {
        const QString tens = QString::fromUtf8(kTens[n / 10]);
        const int unit = n % 10;
        if (unit == 0)
            return tens;
        if (unit == 1)
            return tens + QStringLiteral(" et un");
        return tens + QLatin1Char('-') + QString::fromUtf8(kUnits[unit]);
    }
    if (n < 80)
        return n == 71 ? QStringLiteral("soixante et onze")
                       : QStringLiteral("soixante-") + wordsBelow100(n - 60, false);
    if (n == 80)
        return beforeMille ? QStringLiteral("quatre-vingt") : QStringLiteral("quatre-vingts");
    return QStringLiteral("quatre-vingt-") + wordsBelow100(n - 80, false);
}

// 1–999. "cents" and "quatre-vingts" lose their "s" right before "mille".
QString wordsBelow1000(int n, bool beforeMille) {
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (hundreds == 0)
        return wordsBelow100(rest, beforeMille);
    QString words = hundreds == 1 ? QStringLiteral("cent")
                                  : QString::fromUtf8(kUnits[hundreds]) + QStringLiteral(" cent");
    if (rest == 0) {
        if (hundreds > 1 && !beforeMille)
            words += QLatin1Char('s');
        return words;
    }
    return words + QLatin1Char(' ') + wordsBelow100(rest, beforeMille);
}

// The words of a positive whole number given by its decimal digits, without
// leading zeros. Up to 999 999 999 999 999 the scales are billion, milliard,
// million and mille. From 10^15 the count of billions exceeds 999: it is
// written in words by this same rule, lower scales included, so 10^15 is
// "mille billions" and 2 500 000 × 10^12 "deux millions cinq cent mille
// billions"; every finite double gets words this way.
QStringList numberWords(QStringView digits) {
    struct Scale {
        long long unit;
        const char* singular;
        const char* plural;
    };
    static const Scale kScales[] = {{1000000000000LL, "billion", "billions"},
                                    {1000000000LL, "milliard", "milliards"},
                                    {1000000LL, "million", "millions"},
                                    {1000LL, "mille", "mille"}};

    QStringList parts;
    if (digits.size() > 15) {
        const QStringView billions = digits.first(digits.size() - 12);
        parts += numberWords(billions);
        parts += QStringLiteral("billions");
        digits = digits.last(12);
    }
    long long rest = digits.toString().toLongLong();
    for (const Scale& scale : kScales) {
        const int count = static_cast<int>(rest / scale.unit);
        rest %= scale.unit;
        if (count == 0)
            continue;
        const bool isMille = scale.unit == 1000;
        if (isMille && count == 1) {
            parts += QStringLiteral("mille");
            continue;
        }
        parts += wordsBelow1000(count, isMille);
        parts += QString::fromUtf8(count == 1 ? scale.singular : scale.plural);
    }
    if (rest > 0)
        parts += wordsBelow1000(static_cast<int>(rest), false);
    return parts;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

double roundHalfUp(double value) {
    if (!std::isfinite(value))
        return value;
    // value − floor(value) is exact, unlike value + 0.5, which rounds
    // 0.49999999999999994 up to 1.
    const double floor = std::floor(value);
    return value - floor >= 0.5 ? floor + 1 : floor;
}

QString formatMoney(double value) {
    return formatRounded(value, QLatin1Char('.')) + QStringLiteral(" Ar");
}
QString formatMoney(const Json& value) {
    return formatMoney(readNumber(value));
}

QString formatGroupedDigits(double value) {
    return formatRounded(value, QLatin1Char(' '));
}
QString formatGroupedDigits(const Json& value) {
    return formatGroupedDigits(readNumber(value));
}

QString customerLabel(const std::optional<Customer>& customer) {
    if (!customer)
        return QStringLiteral("Client non renseigné");
    const QString company = trimBlanks(customer->companyName);
    if (company.isEmpty())
        return customer->name;
    return company + QStringLiteral(" - ") + customer->name;
}

QString customerLabel(const Json& customerRecord) {
    // Anything other than a record (null, a stray number or text) is no customer.
    if (!customerRecord.is_object())
        return customerLabel(std::optional<Customer>());
    return customerLabel(std::optional<Customer>(Customer::fromJson(customerRecord)));
}

QString makeInvoiceNumber(const QString& prefix, const Clock& clock) {
    return prefix + QLatin1Char('-') + formatDate(clock.now(), QStringLiteral("yyyyMMdd-HHmmss"));
}

QString makeInvoiceNumber(const QString& prefix, const Clock& clock, Store& store) {
    const QDateTime now = clock.now();
    // An hour of numbers taken is far beyond what counters print: past it, the clock's own.
    for (int second = 0; second < 3600; ++second) {
        const QString number =
            prefix + QLatin1Char('-') + formatDate(now.addSecs(second), QStringLiteral("yyyyMMdd-HHmmss"));
        if (store.claimNumber(number))
            return number;
    }
    return makeInvoiceNumber(prefix, clock);
}

QString amountInWords(double value) {
    const double rounded = roundHalfUp(amountOrZero(value));
    if (!(rounded > 0))
        return QStringLiteral("zéro ariary");
    const QString digits = roundedDigits(rounded);
    return numberWords(digits).join(QLatin1Char(' ')) + QStringLiteral(" ariary");
}

QString amountInWords(const Json& value) {
    return amountInWords(readNumber(value));
}

QString formatDate(const QDateTime& instant, const QString& pattern) {
    // An unreadable instant shows as nothing rather than as made-up digits.
    if (!instant.isValid())
        return QString();
    const QDateTime local = instant.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();

    // Only these six fields are read: the other letters of a pattern ("à" in
    // "dd/MM/yyyy à HH:mm") are text, which QDateTime::toString would not
    // guarantee ("a" is its AM/PM field).
    QString out;
    out.reserve(pattern.size() + 8);
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"MM")) {
            out += twoDigits(date.month()), i += 2;
        } else if (rest.startsWith(u"dd")) {
            out += twoDigits(date.day()), i += 2;
        } else if (rest.startsWith(u"HH")) {
            out += twoDigits(time.hour()), i += 2;
        } else if (rest.startsWith(u"mm")) {
            out += twoDigits(time.minute()), i += 2;
        } else if (rest.startsWith(u"ss")) {
            out += twoDigits(time.second()), i += 2;
        } else {
            out += pattern[i], i += 1;
        }
    }
    return out;
}

QString formatDate(const QString& isoInstant, const QString& pattern) {
    return formatDate(fromIsoUtc(isoInstant), pattern);
}

} // namespace korivano
