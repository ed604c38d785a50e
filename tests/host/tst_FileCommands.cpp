/*
 * Exercises the file commands, each called by name with JSON arguments. Save commands must replace
 * the whole file, go through symbolic links, keep the file's mode and inode, refuse read-only
 * files and leave no other file behind. Read commands accept only regular files holding valid
 * UTF-8. Argument errors name both the argument and the command, and system errors use the "(os
 * error N)" form. Some cases change process limits (address space, file size) or switch user to
 * make a write fail part of the way through.
 */
#include "host/DataUrl.h"
#include "host/FileCommands.h"
#include "host/HostServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korivano;
using Json = nlohmann::ordered_json;

namespace {
// Returns the text "<missing>" for a file that cannot be opened, so a missing file never equals
// any expected content, including empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Keeps the twelve low mode bits, which are the permissions plus the setuid, setgid and sticky
// bits. Gives -1 when stat fails.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
// Gives 0 when stat fails. Tests compare inodes to prove a file was written in place and not
// swapped for a new one.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}
// The first field of statm is the process size in pages. Multiplying by the page size gives bytes,
// and 0 means the file could not be read.
qint64 virtualMemoryBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
// Runs body as a user who may not write into folder: as "nobody" in a child
// process when the test runs as root (root passes every permission check),
// else in this process with the folder made read-only. Gives body's result.
int asUnprivilegedUser(const QString& folder, const std::function<int()>& body) {
    // Without root, the folder is made readable and enterable by its owner but not writable, so no
    // new name can be created in it. Write permission is restored afterwards.
    if (::geteuid() != 0) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const int result = body();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped first, then the group id, then the user id, because changing groups
        // needs privileges that setuid takes away. Any failure exits with 90.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    // Gives 91 when fork or wait fails or the child did not exit normally. Both 90 and 91 stay
    // apart from body's own results.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 91;
    return WEXITSTATUS(status);
}
} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // m_dir is shared by every test in this object, so tests either use distinct names or remove
    // their file first.
    void init() { QVERIFY(m_dir.isValid()); }

    void writesReplaceWholeFile_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");
        // The byte array is given an explicit length of 6 so that it keeps the leading NUL byte.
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
        // The old content is 200 bytes long. A write that failed to truncate would leave a tail of
        // 'x' after the shorter new content.
        writeRaw(path, QByteArray(200, 'x')); // longer than the new content
        Json args{{"path", path.toStdString()}};
        if (command == "save_pdf_file") {
            Json bytes = Json::array();
            // The cast to unsigned char makes the byte 0xff become the number 255 rather than -1,
            // which the command would reject as a negative byte.
            for (char c : expected)
                bytes.push_back(static_cast<unsigned char>(c));
            args["bytes"] = bytes;
        } else {
            args["content"] = expected.toStdString();
        }
        const CommandResult r = fileCommands::invoke(command, args);
        QVERIFY2(r.ok(), qPrintable(r.error.value_or(QString())));
        // A successful save returns a null value.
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
        // An empty byte array still creates the file, with size 0.
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void missingFolderFailsWithSystemError() {
        const QString path = m_dir.filePath("nowhere/inside/file.json");
        const CommandResult r =
            fileCommands::invoke("save_backup_file", Json{{"path", path.toStdString()}, {"content", "x"}});
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("No such file or directory (os error 2)"));
        // A failed save creates none of the missing parent folders.
        QVERIFY(!QDir(m_dir.filePath("nowhere")).exists());
    }

    void writesGoThroughSymbolicLinks_data() {
        QTest::addColumn<QString>("link");   // link name -> what it points to
        QTest::addColumn<QString>("points"); // relative or absolute
        // The link is always current.json. In the "absolute" row, "@" is replaced by the temporary
        // folder's path. In "chain", current.json points to second.json, which points to
        // real/backup.json. In "dangling", the target does not exist yet.
        QTest::newRow("relative") << "current.json"
                                  << "real/backup.json";
        QTest::newRow("absolute") << "current.json"
                                  << "@/real/backup.json";
        QTest::newRow("chain") << "current.json"
                               << "second.json";
        QTest::newRow("dangling") << "current.json"
                                  << "real/new.json";
    }
    void writesGoThroughSymbolicLinks() {
        QFETCH(QString, link);
        QFETCH(QString, points);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("real");
        writeRaw(dir.filePath("real/backup.json"), "previous");
        // second.json points to a relative target, which resolves against the link's own folder.
        QVERIFY(QFile::link("real/backup.json", dir.filePath("second.json")));
        const QString pointed = points.startsWith('@') ? dir.path() + points.mid(1) : points;
        QVERIFY(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(dir.filePath(link))) ==
                0);
        const CommandResult r = fileCommands::invoke(
            "save_backup_file", Json{{"path", dir.filePath(link).toStdString()}, {"content", "new"}});
        QVERIFY2(r.ok(), qPrintable(r.error.value_or(QString())));
        QVERIFY(QFileInfo(dir.filePath(link)).isSymLink()); // the link stays a link
        QCOMPARE(readAll(dir.filePath(link)), QByteArray("new"));
        // A dangling link makes the write create real/new.json. Every other row updates
        // real/backup.json.
        const QString finalFile = points.endsWith("new.json") ? "real/new.json" : "real/backup.json";
        QCOMPARE(readAll(dir.filePath(finalFile)), QByteArray("new"));
        QVERIFY(!QFileInfo(dir.filePath(finalFile)).isSymLink());
        // real holds two files in the dangling case (backup.json and new.json) and one otherwise,
        // so no temporary file is left there.
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden).size(),
                 points.endsWith("new.json") ? 2 : 1);
    }

    void replacedFileKeepsItsMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group read") << 0640;
        // The 0666 row shows that the mode is copied from the old file and not simply given to a
        // newly created one.
        QTest::newRow("everyone writes") << 0666; // wider than the usual umask allows
        QTest::newRow("odd") << 0604;
    }
    void replacedFileKeepsItsMode() {
        QFETCH(int, mode);
        const QString path = m_dir.filePath("mode.pdf");
        QFile::remove(path);
        writeRaw(path, "previous");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
        const CommandResult r = fileCommands::invoke(
            "save_pdf_file", Json{{"path", path.toStdString()}, {"bytes", Json::array({1, 2, 3})}});
        QVERIFY2(r.ok(), qPrintable(r.error.value_or(QString())));
        QCOMPARE(modeOf(path), mode);
        // The three bytes 1, 2 and 3 replace the old content entirely.
        QCOMPARE(readAll(path), QByteArray("\x01\x02\x03"));
    }

    void readOnlyFileIsRefusedAndKept_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0444") << 0444;
        QTest::newRow("0400") << 0400;
    }
    void readOnlyFileIsRefusedAndKept() {
        // Also as root, who may write anything: the file was made read-only on purpose.
        QFETCH(int, mode);
        const QString path = m_dir.filePath("locked.json");
        QFile::remove(path);
        writeRaw(path, "previous");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
        // Both text-writing commands must refuse the file with the same error.
        for (const char* command : {"save_backup_file", "save_text_file"}) {
            const CommandResult r =
                fileCommands::invoke(command, Json{{"path", path.toStdString()}, {"content", "new"}});
            QCOMPARE(r.error.value_or(QString()), QStringLiteral("Permission denied (os error 13)"));
        }
        QCOMPARE(readAll(path), QByteArray("previous"));
        QCOMPARE(modeOf(path), mode);
        // Only locked.json itself may match these patterns, so no extra file was left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({"*locked*", ".kv*"}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void longestNamesCanBeWritten_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("234") << 234;
        QTest::newRow("250") << 250;
        QTest::newRow("255") << 255;
    }
    void longestNamesCanBeWritten() {
        QFETCH(int, length);
        QTemporaryDir dir;
        // The name is length minus 5 letters n plus ".json", which is 5 characters long. For 255
        // that is 250 letters and 255 characters in all.
        const QString path = dir.filePath(QString(length - 5, 'n') + ".json");
        for (const char* content : {"first", "second"}) { // a new file, then a replaced one
            const CommandResult r = fileCommands::invoke(
                "save_backup_file", Json{{"path", path.toStdString()}, {"content", content}});
            QVERIFY2(r.ok(), qPrintable(r.error.value_or(QString())));
            QCOMPARE(readAll(path), QByteArray(content));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void writableFileInLockedFolderIsWrittenInPlace() {
        // The folder takes no new name, the file may be written: as another user
        // than root, who would be let into the folder anyway.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        const QString folder = m_dir.filePath("shared");
        QDir().mkpath(folder);
        const QString path = folder + "/Sauvegarde.json";
        const QString denied = folder + "/readonly.json";
        writeRaw(path, "previous content, longer than the new one");
        writeRaw(denied, "kept");
        // Mode 0666 lets any user write the file. The denied file has mode 0644, so only its owner
        // may write it.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(denied).constData(), 0644) == 0);
        const ino_t inode = inodeOf(path);
        // Results 1 to 3 tell which check inside body failed, and 0 means all passed.
        const int outcome = asUnprivilegedUser(folder, [&] {
            const CommandResult written = fileCommands::invoke(
                "save_backup_file", Json{{"path", path.toStdString()}, {"content", "new"}});
            const CommandResult refused = fileCommands::invoke(
                "save_backup_file", Json{{"path", denied.toStdString()}, {"content", "x"}});
            const CommandResult created = fileCommands::invoke(
                "save_backup_file", Json{{"path", (folder + "/other.json").toStdString()}, {"content", "x"}});
            if (!written.ok())
                return 1;
            if (refused.error != QStringLiteral("Permission denied (os error 13)"))
                return 2;
            if (created.error != QStringLiteral("Permission denied (os error 13)"))
                return 3;
            return 0;
        });
        QCOMPARE(outcome, 0);
        QCOMPARE(readAll(path), QByteArray("new"));
        // The inode is unchanged, so the file was written in place, because the folder takes no
        // new name.
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(readAll(denied), QByteArray("kept"));
        // Still two files: other.json was not created and nothing temporary remains.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void nulInPathIsAnArgumentError() {
        const QString path = m_dir.filePath("cut");
        // Building the std::string with an explicit length keeps the NUL and ".json" after it. A
        // plain literal would stop at the NUL.
        const std::string withNul = path.toStdString() + std::string("\0.json", 6);
        for (const char* command :
             {"save_backup_file", "save_text_file", "read_backup_file", "read_text_file"}) {
            // content is passed to the read commands too. They still fail on the path.
            const CommandResult r = fileCommands::invoke(command, Json{{"path", withNul}, {"content", "x"}});
            QVERIFY(!r.ok());
            QVERIFY2(r.error->contains("`path`") && r.error->contains(command), qPrintable(*r.error));
        }
        const CommandResult pdf =
            fileCommands::invoke("save_pdf_file", Json{{"path", withNul}, {"bytes", Json::array({1})}});
        QVERIFY(pdf.error && pdf.error->contains("save_pdf_file"));
        QVERIFY(!QFile::exists(path)); // not cut short and written there
        // Called directly with a QString holding a NUL, the lower-level write returns the system's
        // "Invalid argument" text.
        QCOMPARE(fileCommands::writeFileReplacing(QString(path).append(QChar(0)).append("x"), "x"),
                 std::optional<QString>(QStringLiteral("Invalid argument (os error 22)")));
    }

    void hardLinkedFileIsWrittenInPlace() {
        // Both names are one file: both show the new content, shorter or longer.
        const QString path = m_dir.filePath("linked.json");
        const QString other = m_dir.filePath("other-name.json");
        writeRaw(path, "previous content, longer than the new one");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        // The content first becomes shorter than before and then far longer, at 100000 bytes, to
        // check both directions.
        for (const QByteArray& content : {QByteArray("new"), QByteArray(100000, 'n')}) {
            const CommandResult r = fileCommands::invoke(
                "save_backup_file", Json{{"path", path.toStdString()}, {"content", content.toStdString()}});
            QVERIFY(r.ok());
            QCOMPARE(readAll(path), content);
            QCOMPARE(readAll(other), content);
            // After each write, both names still refer to one inode.
            QCOMPARE(inodeOf(other), inodeOf(path));
        }
        QCOMPARE(QDir(m_dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void pathThatIsNotUtf8IsAnArgumentError() {
        // Such a name would be written with U+FFFD in place of its bytes and
        // could not be read back through the same path.
        QTemporaryDir dir;
        // The single byte \xE9 is not valid UTF-8 on its own.
        const std::string path = QFile::encodeName(dir.path()).toStdString() + "/caf\xE9.json";
        for (const char* command :
             {"save_backup_file", "save_text_file", "read_backup_file", "read_text_file"}) {
            const CommandResult r = fileCommands::invoke(command, Json{{"path", path}, {"content", "x"}});
            QCOMPARE(r.error.value_or(QString()),
                     QStringLiteral("invalid args `path` for command `%1`: is not valid UTF-8").arg(command));
        }
        const CommandResult pdf =
            fileCommands::invoke("save_pdf_file", Json{{"path", path}, {"bytes", Json::array({1})}});
        QVERIFY(pdf.error && pdf.error->contains("`path`"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A lone 0xD800 surrogate has no UTF-8 form, so the path cannot be encoded and the write
        // returns "Invalid argument".
        QCOMPARE(fileCommands::writeFileReplacing(dir.filePath("x") + QChar(0xD800), "x"),
                 std::optional<QString>(QStringLiteral("Invalid argument (os error 22)")));
    }

    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("endless device") << "/dev/zero"
                                        << "not a regular file";
        // "@" marks a path inside m_dir, and "@" alone means m_dir itself.
        QTest::newRow("fifo") << "@fifo"
                              << "not a regular file";
        QTest::newRow("folder") << "@"
                                << "Is a directory (os error 21)";
    }
    void onlyRegularFilesAreRead() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        const QString fifo = m_dir.filePath("fifo");
        // The fifo is made once and reused by the later rows, since m_dir outlives each row.
        if (!QFile::exists(fifo))
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        if (path.startsWith('@'))
            path = m_dir.filePath(path.mid(1));
        for (const char* command : {"read_backup_file", "read_text_file"}) {
            const CommandResult r = fileCommands::invoke(command, Json{{"path", path.toStdString()}});
            QCOMPARE(r.error.value_or(QString()), error);
        }
        // Logos and posters are read by the same rule.
        QString dataUrlError;
        // readFileAsDataUrl reports failure as nullopt and puts the same error text into its out
        // parameter.
        QCOMPARE(readFileAsDataUrl(path, &dataUrlError), std::nullopt);
        QCOMPARE(dataUrlError, error);
        // Nor is anything but a file replaced by a write.
        if (path.endsWith("fifo")) {
            const CommandResult w =
                fileCommands::invoke("save_text_file", Json{{"path", path.toStdString()}, {"content", "x"}});
            QCOMPARE(w.error.value_or(QString()), error);
            // The fifo still exists and was not replaced by a regular file.
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
        }
    }

    void allocationFailureIsAnErrorText() {
        // A file larger than the memory the process may take.
        if (virtualMemoryBytes() > (qint64(64) << 30))
            QSKIP("the address space is reserved by a sanitizer");
        const QString path = m_dir.filePath("huge.json");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 1 shifted left by 40 is 1 TiB, made as a sparse file so that no disk space is used.
            if (!f.resize(qint64(1) << 40))
                QSKIP("this file system holds no sparse file of 1 TiB");
        }
        struct rlimit old {};
        ::getrlimit(RLIMIT_AS, &old);
        struct rlimit limited = old;
        // The address-space limit is current use plus 2 GiB, so reading the 1 TiB file cannot get
        // the memory it needs.
        limited.rlim_cur = static_cast<rlim_t>(virtualMemoryBytes() + (qint64(2) << 30));
        ::setrlimit(RLIMIT_AS, &limited);
        const CommandResult r = fileCommands::invoke("read_text_file", Json{{"path", path.toStdString()}});
        ::setrlimit(RLIMIT_AS, &old);
        // The old limit is restored and the huge file removed before the comparison, which returns
        // early when it fails.
        QFile::remove(path);
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("Cannot allocate memory (os error 12)"));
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
        // The limit is 64 KiB while the content is 1 MiB, so the write fails part of the way
        // through.
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const CommandResult r = fileCommands::invoke(
            "save_backup_file", Json{{"path", path.toStdString()}, {"content", std::string(1 << 20, 'x')}});
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("File too large (os error 27)"));
        // The old backup must remain whole after the failed write.
        QCOMPARE(readAll(path), QByteArray("previous backup"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void argumentErrorsNameArgumentAndCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("argument");
        // Each row gives the command, its JSON arguments and the argument name the error must
        // quote in backticks. The byte rows test values out of range, negative, fractional and not
        // in an array.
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
        // Replaces the quoted "P" by the quoted path of target. A command that wrote anyway would
        // then create target.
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
        // A leading byte-order mark comes back unchanged and is not stripped.
        QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBF{\"v\":2}");
    }
    void readsReturnTextUnchanged() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("in.json");
        writeRaw(path, bytes);
        for (const char* command : {"read_backup_file", "read_text_file"}) {
            const CommandResult r = fileCommands::invoke(command, Json{{"path", path.toStdString()}});
            QVERIFY(r.ok());
            // The command's value is a JSON string holding the file's bytes as they are.
            QCOMPARE(QByteArray::fromStdString(r.value.get<std::string>()), bytes);
        }
        // For a .json file the data URL names application/json and carries the bytes in base64. An
        // empty file gives the prefix alone.
        QCOMPARE(readFileAsDataUrl(path),
                 "data:application/json;base64," + QString::fromLatin1(bytes.toBase64()));
    }

    void readRejectsInvalidUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("latin-1") << QByteArray("caf\xe9");
        QTest::newRow("truncated") << QByteArray("ab\xE2\x82");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        // The rows cover a byte outside UTF-8, a cut-off sequence, an overlong form, an encoded
        // surrogate and a code point above the Unicode range.
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    }
    void readRejectsInvalidUtf8() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("bad.txt");
        writeRaw(path, bytes);
        const CommandResult r = fileCommands::invoke("read_text_file", Json{{"path", path.toStdString()}});
        // read_text_file refuses every one of these with the same message.
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("stream did not contain valid UTF-8"));
    }

    void readMissingFileFails() {
        const CommandResult r = fileCommands::invoke(
            "read_backup_file", Json{{"path", m_dir.filePath("none.json").toStdString()}});
        // A missing file gives the system's error text in the "(os error N)" form.
        QCOMPARE(r.error.value_or(QString()), QStringLiteral("No such file or directory (os error 2)"));
    }

    void downloadNeverOverwrites() {
        const QString folder = m_dir.filePath("dl");
        QDir().mkpath(folder);
        writeRaw(folder + "/Rapport.pdf", "old");
        // Rapport.pdf already exists, so the first download is saved as "Rapport (1).pdf".
        const CommandResult first = downloadInto(folder, "Rapport.pdf", "new1");
        // "../Rapport.pdf" still lands inside folder and, with (1) now taken, becomes "Rapport
        // (2).pdf".
        const CommandResult second = downloadInto(folder, "../Rapport.pdf", "new2");
        QCOMPARE(QString::fromStdString(first.value.get<std::string>()), folder + "/Rapport (1).pdf");
        QCOMPARE(QString::fromStdString(second.value.get<std::string>()), folder + "/Rapport (2).pdf");
        // The existing file is never overwritten.
        QCOMPARE(readAll(folder + "/Rapport.pdf"), QByteArray("old"));
        QCOMPARE(readAll(folder + "/Rapport (2).pdf"), QByteArray("new2"));
    }

private:
    // One temporary folder serves the whole test object and is removed along with it.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_FileCommands.moc"
