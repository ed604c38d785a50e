#pragma once

#include <nlohmann/json.hpp>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <functional>

namespace korivano::test {

// Writes real XLSX workbooks with libxlsxwriter (through the fixture program):
// one list of rows per sheet, a cell being a QString (text), a double (number)
// or an invalid QVariant (left empty). rich lists rich-text cells:
// {"sheet", "row", "col", "runs": [{"text", "bold"}]}.
using XlsxSheetRows = QList<QList<QVariant>>;

inline bool writeXlsx(const QString& path, const QList<XlsxSheetRows>& sheets, bool inlineStrings = false,
                      const nlohmann::json& rich = nlohmann::json::array()) {
    nlohmann::json request{{"path", path.toStdString()}, {"inlineStrings", inlineStrings}, {"rich", rich}};
    nlohmann::json& out = request["sheets"] = nlohmann::json::array();
    for (const XlsxSheetRows& rows : sheets) {
        nlohmann::json sheet = nlohmann::json::array();
        for (const QList<QVariant>& row : rows) {
            nlohmann::json cells = nlohmann::json::array();
            for (const QVariant& v : row) {
                if (v.typeId() == QMetaType::QString)
                    cells.push_back(v.toString().toStdString());
                else if (v.isValid())
                    cells.push_back(v.toDouble());
                else
                    cells.push_back(nullptr);
            }
            sheet.push_back(std::move(cells));
        }
        out.push_back(std::move(sheet));
    }
    QProcess writer;
    writer.start(QStringLiteral(KORIVANO_XLSX_FIXTURE), {});
    if (!writer.waitForStarted())
        return false;
    writer.write(QByteArray::fromStdString(request.dump()));
    writer.closeWriteChannel();
    return writer.waitForFinished(120000) && writer.exitStatus() == QProcess::NormalExit &&
           writer.exitCode() == 0;
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies a zip archive entry by entry, letting edit change the content of any entry.
inline bool rewriteZip(const QString& from, const QString& to,
                       const std::function<void(const QString&, QByteArray&)>& edit) {
    QuaZip in(from);
    if (!in.open(QuaZip::mdUnzip))
        return false;
    QuaZip out(to);
    if (!out.open(QuaZip::mdCreate))
        return false;
    for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
        QuaZipFile entry(&in);
        if (!entry.open(QIODevice::ReadOnly))
            return false;
        const QString name = entry.getActualFileName();
        QByteArray bytes = entry.readAll();
        entry.close();
        edit(name, bytes);
        QuaZipFile written(&out);
        if (!written.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        written.write(bytes);
        written.close();
    }
    out.close();
    return out.getZipError() == 0;
}

// A zip of the given entries, each written by a function that streams its content in pieces.
inline bool writeZip(const QString& path,
                     const QList<QPair<QString, std::function<void(QIODevice&)>>>& entries, int level = 6) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, write] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, level))
            return false;
        write(file);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace korivano::test
