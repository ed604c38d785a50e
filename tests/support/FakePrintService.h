#pragma once

#include "host/Printing.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace korivano::test {

// A print service that answers from the test: its printers, and each job's fate.
class FakePrintService final : public PrintService {
public:
    QStringList names;
    QString fallback;
    QString refusal; // non-empty: every job is refused with it
    struct Sent {
        QString printer;
        QByteArray pdf;
        int copies;
    };
    QList<Sent> jobs;

    QStringList printers() override { return names; }
    QString defaultPrinter() override { return fallback; }
    Job printPdf(const QString& printer, const QByteArray& pdf, const QString&, int copies) override {
        if (!refusal.isEmpty())
            return {0, refusal};
        jobs.push_back({printer, pdf, copies});
        return {static_cast<int>(jobs.size()), {}};
    }
};

} // namespace korivano::test
