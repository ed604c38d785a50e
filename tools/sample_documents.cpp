// Writes sample invoices and an accounting report into a folder, to look at
// them (pdftoppm -png) after a layout change.
//
//   sample_documents <folder> [transactions=5000]

#include "documents/Invoice.h"
#include "host/Clock.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "store/Records.h"
#include "store/Store.h"
#include "tools/SampleHistory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimeZone>

#include <cstdio>

using namespace korivano;

namespace {

// A small logo with a transparent corner, drawn pixel by pixel (no painter needed).
QString makeLogo(const char* format) {
    // ARGB32 keeps an alpha channel, so the corner stays transparent in PNG; a JPEG cannot store
    // alpha, so that corner loses its transparency.
    QImage image(120, 120, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel is on the ring when its squared distance from the centre (60,60) is within
            // 500 of 45² = 2025. For example, (105,60) gives exactly 2025 and is on the ring,
            // while the centre gives 0 and is not.
            const bool ring = std::abs((x - 60) * (x - 60) + (y - 60) * (y - 60) - 45 * 45) < 500;
            // The square where both x and y run from 91 to 119 is fully transparent.
            const int alpha = (x > 90 && y > 90) ? 0 : 255;
            // Off the ring, green grows with y from 64 to 183 and blue grows with x from 120 to
            // 179.
            image.setPixel(x, y, ring ? qRgba(220, 38, 38, alpha) : qRgba(30, 64 + y, 120 + x / 2, alpha));
        }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    const QString type = QString::fromLatin1(format).toLower() == QLatin1String("png")
                             ? QStringLiteral("image/png")
                             : QStringLiteral("image/jpeg");
    // Gives a data URL such as "data:image/png;base64,…", the form logoBase64 takes here.
    return QStringLiteral("data:%1;base64,").arg(type) + QString::fromLatin1(buffer.data().toBase64());
}

// Prints each written path on stdout and each failure on stderr. Returns false when the file
// cannot be opened or the write is short.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

Settings sampleSettings(const QString& format, const QString& logo) {
    Settings s;
    s.companyName = QStringLiteral("Multiservice Ambohijatovo – Impression & Reliure");
    s.address = QStringLiteral("Lot IVG 12 bis, Antananarivo 101");
    s.phone = QStringLiteral("034 12 345 67");
    s.nif = QStringLiteral("4001234567");
    s.stat = QStringLiteral("47112 11 2020 0 01234");
    s.rcs = QStringLiteral("2020 B 00123");
    s.logoBase64 = logo;
    s.invoiceFormat = format;
    return s;
}

// Lines cycle through five labels and prices, with quantities from 1 to 7. For example, i = 5
// gives the first label, quantity 6 and price 100.
InvoiceRequest sampleRequest(int lineCount) {
    InvoiceRequest r;
    r.invoiceNumber = QStringLiteral("MS-20251214-090512");
    Customer c;
    c.name = QStringLiteral("Rakotoarisoa Hérinandrianina");
    c.companyName = QStringLiteral("Société Œuvres & Fils");
    r.customer = c;
    const QString labels[] = {QStringLiteral("Photocopie A4 noir et blanc"),
                              QStringLiteral("Impression couleur A4 — recto verso, papier 90 g « premium »"),
                              QStringLiteral("Reliure spirale"), QStringLiteral("Plastification A3"),
                              QStringLiteral("Saisie de document (page)")};
    const double prices[] = {100, 1500, 3000, 2500, 1000};
    for (int i = 0; i < lineCount; ++i)
        r.lines.push_back({labels[i % 5], static_cast<double>(i % 7 + 1), prices[i % 5]});
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [transactions=5000]\n", argv[0]);
        return 2;
    }
    // mkpath(".") creates the folder and any missing parents; if that fails, the program exits
    // with 1.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // atoi gives 0 for a non-numeric argument, which leaves the history empty.
    const int transactions = argc > 2 ? std::atoi(argv[2]) : 5000;
    // A fixed moment in the system time zone, so every run stamps the documents the same way.
    const QDateTime now(QDate(2025, 12, 14), QTime(9, 5), QTimeZone::systemTimeZone());

    bool ok = true;
    const QString png = makeLogo("PNG");
    const QString jpeg = makeLogo("JPEG");
    // Each format gets one invoice without a logo and one with it: the PNG logo for the A formats,
    // the JPEG logo for the thermal ones.
    for (const QString& format : {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("THERMAL_80"),
                                  QStringLiteral("THERMAL_58")}) {
        // Because ok &= is not short-circuited, every write still runs after a failure, and ok
        // ends false if any of them failed.
        ok &= write(folder.filePath(QStringLiteral("facture_%1.pdf").arg(format)),
                    buildInvoicePdf(sampleSettings(format, {}), sampleRequest(4), now));
        ok &=
            write(folder.filePath(QStringLiteral("facture_%1_logo.pdf").arg(format)),
                  buildInvoicePdf(sampleSettings(format, format.startsWith(QLatin1String("A")) ? png : jpeg),
                                  sampleRequest(4), now));
    }
    // Long invoices: 45 lines on A4 and 25 on THERMAL_80.
    ok &= write(folder.filePath(QStringLiteral("facture_A4_longue.pdf")),
                buildInvoicePdf(sampleSettings(QStringLiteral("A4"), png), sampleRequest(45), now));
    ok &= write(folder.filePath(QStringLiteral("facture_THERMAL_80_longue.pdf")),
                buildInvoicePdf(sampleSettings(QStringLiteral("THERMAL_80"), {}), sampleRequest(25), now));

    const QString dbPath = folder.filePath(QStringLiteral("sample_report.sqlite"));
    // Removing the file first means a run starts from an empty database rather than adding to an
    // earlier run's history.
    QFile::remove(dbPath);
    {
        // The store lives in its own block, so it is destroyed before the file is removed below,
        // leaving only the PDFs.
        Store store(dbPath);
        // Sales are 600 s apart, so the default 5000 span 3,000,000 s, about 34.7 days, alongside
        // 5000 / 20 = 250 expenses.
        sample::fillHistory(store, transactions, QDateTime(QDate(2023, 1, 1), QTime(8, 0), QTimeZone::utc()),
                            600);
        ok &= write(folder.filePath(accountingReportFileName(now)), buildAccountingReportPdf(store, now));
    }
    QFile::remove(dbPath);
    return ok ? 0 : 1;
}
