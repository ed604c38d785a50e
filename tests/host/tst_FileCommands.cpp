#include "host/FileCommands.h"
#include "host/HostServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace korivano;
using Json = nlohmann::ordered_json;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void writesReplaceWholeFile_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pdf bytes") << "save_pdf_file" << QByteArray("\x00\xff%PDF", 6);
        QTest::newRow("backup text") << "save_backup_file" << QByteArray("{\"a\":\"é’\"}");
        QTest::newRow("plain text") << "save_text_file" << QByteArray("court");
    }
    void writesReplaceWholeFile() {
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);
        const QString folder = m_dir.filePath(command);
        QDir().mkpath(folder);
        const QString path = folder + "/out.bin";
        writeRaw(path, QByteArray(200, 'x')); // longer than the new content
        Json args{{"path", path.toStdString()}};
        if (command == "save_pdf_file") {
            Json bytes = Json::array();
            for (char c : expected)
                bytes.push_back(static_cast<unsigned char>(c));
            args["bytes"] = bytes;
        } else {
            args["content"] = expected.toStdString();
        }
        const CommandResult r = fileCommands::invoke(command, args);
        QVERIFY2(r.ok(), qPrintable(r.error.value_or(QString())));
        QVERIFY(r.value.is_null());
        QCOMPARE(readAll(path), expected);
        // Nothing is left behind beside the file.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void binaryBytesAreWrittenAsTheyAre() {
        const QString path = m_dir.filePath("binary.pdf");
        const std::vector<std::uint8_t> block{0, 255, '%', 'P', 'D', 'F'};
        const CommandResult r = fileCommands::invoke(
            "save_pdf_file", Json{{"path", path.toStdString()}, {"bytes", Json::binary(block)}});
        QVERIFY(r.ok());
        QCOMPARE(readAll(path), QByteArray("\x00\xff%PDF", 6));
    }

    void emptyBytesGiveEmptyFile() {
        const QString path = m_dir.filePath("empty.pdf");
        const CommandResult r = fileCommands::invoke(
            "save_pdf_file", Json{{"path", path.toStdString()}, {"bytes", Json::array()}});
        QVERIFY(r.ok());
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void missingFolderFailsWithSystemError() {
        const QString path = m_dir.filePath("nowhere/inside/file.json");
        const CommandResult r =
            fileCommands::invoke("save_backup_file", Json{{"path", path.toStdString()}, {"content", "x"}});
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("No such file or directory (os error 2)"));
        QVERIFY(!QDir(m_dir.filePath("nowhere")).exists());
    }

    void deniedFolderKeepsPreviousFile() {
        if (::geteuid() == 0)
            QSKIP("root ignores folder permissions");
        const QString folder = m_dir.filePath("locked");
        QDir().mkpath(folder);
        const QString path = folder + "/backup.json";
        writeRaw(path, "previous");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const CommandResult r =
            fileCommands::invoke("save_backup_file", Json{{"path", path.toStdString()}, {"content", "new"}});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("Permission denied (os error 13)"));
        QCOMPARE(readAll(path), QByteArray("previous"));
    }

    void writeFailingHalfWayKeepsPreviousFile() {
        // A file-size limit makes the write fail part of the way through, as a full disk would.
        const QString folder = m_dir.filePath("half");
        QDir().mkpath(folder);
        const QString path = folder + "/Sauvegarde.json";
        writeRaw(path, "previous backup");
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const CommandResult r = fileCommands::invoke(
            "save_backup_file", Json{{"path", path.toStdString()}, {"content", std::string(1 << 20, 'x')}});
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("File too large (os error 27)"));
        QCOMPARE(readAll(path), QByteArray("previous backup"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void argumentErrorsNameArgumentAndCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("argument");
        QTest::newRow("no path") << "save_pdf_file" << QByteArray(R"({"bytes":[1]})") << "path";
        QTest::newRow("path not text") << "read_backup_file" << QByteArray(R"({"path":5})") << "path";
        QTest::newRow("no content") << "save_text_file" << QByteArray(R"({"path":"/tmp/x"})") << "content";
        QTest::newRow("byte above 255")
            << "save_pdf_file" << QByteArray(R"({"path":"P","bytes":[1,256]})") << "bytes";
        QTest::newRow("negative byte")
            << "save_pdf_file" << QByteArray(R"({"path":"P","bytes":[-1]})") << "bytes";
        QTest::newRow("fractional byte")
            << "save_pdf_file" << QByteArray(R"({"path":"P","bytes":[1.5]})") << "bytes";
        QTest::newRow("bytes not array")
            << "save_pdf_file" << QByteArray(R"({"path":"P","bytes":"abc"})") << "bytes";
    }
    void argumentErrorsNameArgumentAndCommand() {
        QFETCH(QString, command);
        QFETCH(QByteArray, args);
        QFETCH(QString, argument);
        const QString target = m_dir.filePath("untouched");
        QByteArray text = args;
        text.replace("\"P\"", ("\"" + target + "\"").toUtf8());
        const CommandResult r = fileCommands::invoke(command, Json::parse(text.toStdString()));
        QVERIFY(!r.ok());
        QVERIFY2(r.error->contains("`" + argument + "`"), qPrintable(*r.error));
        QVERIFY2(r.error->contains(command), qPrintable(*r.error));
        QVERIFY(!QFile::exists(target)); // checked before any file is touched
    }

    void readsReturnTextUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("accents") << QByteArray("Éléphant ’ … « »");
        QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBF{\"v\":2}");
    }
    void readsReturnTextUnchanged() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("in.json");
        writeRaw(path, bytes);
        for (const char* command : {"read_backup_file", "read_text_file"}) {
            const CommandResult r = fileCommands::invoke(command, Json{{"path", path.toStdString()}});
            QVERIFY(r.ok());
            QCOMPARE(QByteArray::fromStdString(r.value.get<std::string>()), bytes);
        }
    }

    void readRejectsInvalidUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("latin-1") << QByteArray("caf\xe9");
        QTest::newRow("truncated") << QByteArray("ab\xE2\x82");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    }
    void readRejectsInvalidUtf8() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("bad.txt");
        writeRaw(path, bytes);
        const CommandResult r = fileCommands::invoke("read_text_file", Json{{"path", path.toStdString()}});
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("stream did not contain valid UTF-8"));
    }

    void readMissingFileFails() {
        const CommandResult r = fileCommands::invoke(
            "read_backup_file", Json{{"path", m_dir.filePath("none.json").toStdString()}});
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("No such file or directory (os error 2)"));
    }

    void downloadNeverOverwrites() {
        const QString folder = m_dir.filePath("dl");
        QDir().mkpath(folder);
        writeRaw(folder + "/Rapport.pdf", "old");
        const CommandResult first = downloadInto(folder, "Rapport.pdf", "new1");
        const CommandResult second = downloadInto(folder, "../Rapport.pdf", "new2");
        QCOMPARE(QString::fromStdString(first.value.get<std::string>()), folder + "/Rapport (1).pdf");
        QCOMPARE(QString::fromStdString(second.value.get<std::string>()), folder + "/Rapport (2).pdf");
        QCOMPARE(readAll(folder + "/Rapport.pdf"), QByteArray("old"));
        QCOMPARE(readAll(folder + "/Rapport (2).pdf"), QByteArray("new2"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_FileCommands.moc"
