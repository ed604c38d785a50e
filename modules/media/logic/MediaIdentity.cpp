#include "modules/media/logic/MediaIdentity.h"

#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"

namespace korivano {

namespace {

// The folding itself, through Unicode lower-casing and decomposition.
QString foldUnicode(const QString& value) {
    const QString decomposed = value.trimmed().toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    bool inGap = false;
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u >= 0x0300 && u <= 0x036F)
            continue; // combining accents vanish without splitting the word
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (inGap && !folded.isEmpty())
                folded.append(QLatin1Char(' '));
            inGap = false;
            folded.append(c);
        } else {
            inGap = true;
        }
    }
    return folded;
}

// Titles and languages are almost always written in the Latin letters below
// U+0250, and normalising every one of them costs more than the rest of an
// import. So each of those characters is folded once, alone between two
// letters, and a text made only of them is folded by looking its characters
// up; any other text takes the full folding.
constexpr char16_t kLatinEnd = 0x0250;
constexpr char16_t kVanishes = 0; // a combining mark: dropped without a gap
constexpr char16_t kGap = 1;      // anything but a–z and 0–9
constexpr char16_t kUnusual = 2;  // folds into more than one letter: take the full folding

struct LatinFolds {
    char16_t of[kLatinEnd];

    LatinFolds() {
        for (char16_t u = 0; u < kLatinEnd; ++u) {
            const QString folded = foldUnicode(QStringLiteral("a") + QChar(u) + QStringLiteral("a"));
            if (folded == u"aa")
                of[u] = kVanishes;
            else if (folded == u"a a")
                of[u] = kGap;
            else if (folded.size() == 3 && folded.front() == u'a' && folded.back() == u'a')
                of[u] = folded[1].unicode(); // one letter or digit
            else
                of[u] = kUnusual;
        }
    }
};

// Appends the folding of value to out: a text made only of the Latin letters
// above is folded by looking its characters up, straight into out's buffer.
void appendFolded(QString& out, QStringView value) {
    static const LatinFolds latin;
    const qsizetype start = out.size();
    out.resize(start + value.size()); // folding never lengthens such a text
    QChar* const first = out.data() + start;
    QChar* o = first;
    bool inGap = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const char16_t f = u < kLatinEnd ? latin.of[u] : kUnusual;
        if (f == kUnusual) {
            out.truncate(start);
            out += foldUnicode(value.toString());
            return;
        }
        if (f == kVanishes)
            continue;
        if (f == kGap) {
            inGap = true;
            continue;
        }
        if (inGap && o != first)
            *o++ = QLatin1Char(' ');
        inGap = false;
        *o++ = QChar(f);
    }
    out.truncate(o - out.data());
}

} // namespace

QString foldText(const QString& value) {
    QString folded;
    appendFolded(folded, value);
    return folded;
}

QString foldText(const Json& value) {
    if (value.is_string())
        return foldText(toQString(value));
    if (value.is_number())
        return foldText(plainDecimal(value.get<double>()));
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString mediaIdentityKey(QStringView title, QStringView category, QStringView language) {
    // One buffer for the whole key: an import makes one per media, twice.
    QString key;
    key.reserve(title.size() + category.size() + language.size() + 2);
    appendFolded(key, title);
    key += QLatin1Char('|');
    key += category;
    key += QLatin1Char('|');
    appendFolded(key, language);
    return key;
}

QString mediaIdentityKey(const Json& media) {
    const auto field = [&media](const char* name) {
        const auto it = media.find(name);
        return it == media.end() ? Json() : *it;
    };
    const Json category = field(key::kCategory);
    return foldText(field(key::kTitle)) + QLatin1Char('|') +
           (category.is_string() ? toQString(category) : QString()) + QLatin1Char('|') +
           foldText(field(key::kLanguage));
}

} // namespace korivano
