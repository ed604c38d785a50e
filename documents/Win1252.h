#pragma once

#include <QByteArray>
#include <QStringView>

namespace korivano {

// The single-byte encoding of the PDF standard fonts (WinAnsiEncoding). Latin-1
// plus the 27 characters Windows-1252 places in 0x80–0x9F. A character outside it
// becomes a visible substitute: a close Latin letter when it has one (ă → a,
// ﬁ → fi), else "?", so nothing is silently dropped. Our own table, because Qt's
// encoders for this code page depend on how Qt was built.
QByteArray toWin1252(QStringView text);

// The substitute printed for a character the encoding lacks.
inline constexpr char kWin1252Substitute = '?';

} // namespace korivano
