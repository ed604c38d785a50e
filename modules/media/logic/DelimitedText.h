#pragma once

#include "modules/media/logic/MediaImportRows.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace korivano {

// Text lists (.txt, .csv) as written by hand or saved by a spreadsheet program.

// The bytes of a text file as text: UTF-8 when they are valid UTF-8 (a byte-order
// mark stays in the text), else Windows-1252, the encoding French spreadsheet
// programs save their CSV files in, so that accents are not replaced.
QString decodeImportText(const QByteArray& bytes);

// The cells of one line: fields end at the delimiter outside double quotes, a
// doubled quote inside quotes is one quote, quotes are not kept, each field is
// trimmed. Every line gives at least one cell.
QStringList splitDelimitedLine(QStringView line, QChar delimiter);

// The delimiter of a list: whichever of tab, ";" and "," occurs most in the
// first line, the earlier of them on a tie (so tab when there is none).
QChar chooseDelimiter(QStringView firstLine);

// The cells of one line, far beyond any real list: as many as a worksheet has
// columns. Each cell costs memory even when empty, so a long line of delimiters
// alone would otherwise take gigabytes.
inline constexpr qsizetype kMaxLineCells = 16384;

// The whole list as row records: one byte-order mark and the surrounding blanks
// dropped, lines cut at each line feed (with its carriage return), the first line
// the header. Throws ListBeyondBounds as soon as a line holds more than
// kMaxLineCells cells, or the list more than kMaxListCells; ListTooLong as soon
// as it holds more than kMaxListRows rows below its header.
std::vector<ImportRecord> parseDelimitedText(const QString& text);

} // namespace korivano
