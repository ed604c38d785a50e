#include "modules/media/MediaIdentity.h"

#include "modules/common/SearchText.h"

namespace korivano {

QString foldText(const QString& value) {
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

QString foldText(const Json& value) {
    if (value.is_string())
        return foldText(toQString(value));
    if (value.is_number())
        return foldText(plainDecimal(value.get<double>()));
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString mediaIdentityKey(const QString& title, const QString& category, const QString& language) {
    return foldText(title) + QLatin1Char('|') + category + QLatin1Char('|') + foldText(language);
}

QString mediaIdentityKey(const Json& media) {
    const auto field = [&media](const char* name) {
        const auto it = media.find(name);
        return it == media.end() ? Json() : *it;
    };
    const Json category = field("category");
    return foldText(field("title")) + QLatin1Char('|') +
           (category.is_string() ? toQString(category) : QString()) + QLatin1Char('|') +
           foldText(field("language"));
}

} // namespace korivano
