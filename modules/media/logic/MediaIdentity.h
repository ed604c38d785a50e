#pragma once

#include "store/Json.h"

#include <QString>

namespace korivano {

// Text folded for comparisons that must ignore case, accents, punctuation and
// surrounding blanks: trimmed, lower-cased, accents removed, every run of
// characters other than a–z and 0–9 turned into one blank. Ligatures such as œ
// have no decomposition and fold to a blank.
QString foldText(const QString& value);
// The same folding for a value read from a record or a file: a number counts by
// its text, an absent or null value is the empty text.
QString foldText(const Json& value);

// Two media with the same key are the same title of the catalogue:
// "{folded title}|{category}|{folded language}", the category compared exactly.
QString mediaIdentityKey(QStringView title, QStringView category, QStringView language);
// The key of a stored media record, its fields read as stored (absent is empty).
QString mediaIdentityKey(const Json& media);

} // namespace korivano
