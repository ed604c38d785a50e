#include "host/DataUrl.h"
#include "host/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korivano;

// What the application reads of the files a user picks (a media list, a poster,
// a logo): regular files only, read whole within their bound.
class TestRegularFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase() {
        QFile file(path("image.png"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("12345") == 5);
        file.close();
        QCOMPARE(::mkfifo(QFile::encodeName(path("tube.png")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("zero.png")));
        QVERIFY(QDir().mkpath(path("dossier.png")));
    }

    void readsRegularFilesWithinTheBound() {
        const RegularFileRead read = readRegularFile(path("image.png"), 5);
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, QByteArray("12345"));
        const RegularFileRead over = readRegularFile(path("image.png"), 4);
        QVERIFY(!over.ok() && over.tooLarge && over.bytes.isEmpty());
        // The check sees the open file before anything is read.
        const RegularFileRead checked = readRegularFile(path("image.png"), 5, [](int, qint64 size) {
            return size == 5 ? std::optional(QStringLiteral("refusé")) : std::nullopt;
        });
        QCOMPARE(checked.error, std::optional(QStringLiteral("refusé")));
        QCOMPARE(readFileAsDataUrl(path("image.png")),
                 std::optional(QStringLiteral("data:image/png;base64,MTIzNDU=")));
    }

    // A pipe would block the opening and /dev/zero never ends: both are refused
    // at once, as a folder and a missing file are.
    void refusesAnythingElseAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("pipe") << "tube.png";
        QTest::newRow("link to /dev/zero") << "zero.png";
        QTest::newRow("folder") << "dossier.png";
        QTest::newRow("missing") << "absent.png";
    }
    void refusesAnythingElseAtOnce() {
        QFETCH(QString, name);
        const RegularFileRead read = readRegularFile(m_dir.filePath(name), 1 << 20);
        QVERIFY(!read.ok() && !read.tooLarge);
        QString error;
        QVERIFY(!readFileAsDataUrl(m_dir.filePath(name), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_RegularFile.moc"
