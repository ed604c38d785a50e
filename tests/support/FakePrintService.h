#pragma once

#include "host/Printing.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace korivano::test {

// A print service that answers from the test: its printers, their queues and
// each job's fate.
class FakePrintService final : public PrintService {
public:
    QStringList names;
    QString fallback;
    bool down = false; // the service does not answer
    Queue queueState;  // every queue's state
    QString refusal;   // non-empty: every job is refused with these words
    Refusal refusalKind = Refusal::Other;
    JobStatus jobState{JobStatus::State::Completed, {}, {}}; // what a job sent becomes
    struct Sent {
        QString printer;
        QByteArray pdf;
        int copies;
    };
    QList<Sent> jobs;
    QList<int> canceled;

    std::optional<QStringList> printers() override {
        if (down)
            return std::nullopt;
        return names;
    }
    QString defaultPrinter() override { return fallback; }
    std::optional<Queue> queue(const QString&) override {
        if (down)
            return std::nullopt;
        return queueState;
    }
    Job printPdf(const QString& printer, const QByteArray& pdf, const QString&, int copies) override {
        if (!refusal.isEmpty())
            return {0, refusalKind, refusal};
        jobs.push_back({printer, pdf, copies});
        return {static_cast<int>(jobs.size()), Refusal::None, {}};
    }
    JobStatus jobStatus(const QString&, int) override { return jobState; }
    void cancelJob(const QString&, int id) override { canceled.push_back(id); }
};

// This machine's printing choices in a temporary file and a fake service in
// place of CUPS, both put back when it goes.
struct PrintChoices {
    QTemporaryDir dir;
    FakePrintService service;
    explicit PrintChoices(const PrintSettings& settings = {}) {
        localConfig::setFilePath(dir.filePath(QStringLiteral("local-settings.json")));
        localConfig::savePrintSettings(settings);
        setPrintService(&service);
    }
    ~PrintChoices() {
        setPrintService(nullptr);
        localConfig::setFilePath({});
    }
    PrintChoices(const PrintChoices&) = delete;
    PrintChoices& operator=(const PrintChoices&) = delete;
};

} // namespace korivano::test
