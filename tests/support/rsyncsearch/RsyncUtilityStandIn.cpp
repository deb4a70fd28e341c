// Plays the rsync-flavoured transfer utility of legacy accounts.
//
// ORVANE_RSYNC_RECORD names a file to which every run appends one JSON line:
// {"kind": "transfer" | "dryRun" | "search", "arguments": [...], "engine":
// 1 | 2 | 0, "rsyncPassword": text or null when unset, "shell": text or
// null, "filesFrom": [...], "rsyncArguments": [...]}.
// ORVANE_RSYNC_SCRIPT names a JSON file:
//   "runs": [run, ...]: transfer run n (counted over both engines) plays
//       runs[n], the last one again once they run out;
//   "engineRuns": {"1": [run, ...], "2": [...]}: the same counted per
//       engine, used instead of "runs" for an engine that has them;
//   "dryRuns": {"1": {"sizeBytes": n, "list": [...], "incList": [...],
//       "exit": n}}: what the "-j" (engine 1) and "-J" (engine 2) dry runs
//       write, and the code they then exit with (0 when none);
//   "quotaFolder": where the dry run writes its three files;
//   "searches": [{"match": text, "stdout": text, "exit": n}]: a search ("-n"
//       first) prints the stdout of the first entry whose match is part of
//       its remote argument; a search nothing matches is listed by the real
//       rsync, one search row per entry.
// A run holds "stdout", "stderr" and "errLog" (chunk lists, "pauseMs"
// between chunks; "stderr" also goes into the "--errlog-from=" file),
// "transfer" (default true: then the real rsync does the work), "exit" (the
// exit code; rsync's own when absent) and "holdUntilCancel".
//
// The utility's own options are handled here: "--chk-cancel=" ends the run
// (exit 20) once the file reads "3", "--errlog-from=" receives the error
// text, "-j"/"-J" make a dry run. Every other option is handed to the real
// rsync in order and unchanged; the password reaches it only through the
// environment. Each file rsync reports becomes one bracketed progress line
// on standard output.
#include "RsyncUtilityStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCancelledExit = 20;
constexpr int kPollMs = 20;
// Put before each file rsync reports, so that nothing else it prints is
// taken for a file.
const QByteArray kItemMarker = "@@orvane-standin-item@@|";

QString optionValue(const QStringList &arguments, const QString &option)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(option))
            return argument.mid(option.size());
    }
    return QString();
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool cancelled(const QString &cancelFile)
{
    return !cancelFile.isEmpty() && fileText(cancelFile) == "3";
}

void appendToFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || bytes.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

// Never through a link: the dry run's files may sit in a shared folder.
bool writeRegularFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    return written == bytes.size();
}

void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QByteArray chunkBytes(const QJsonValue &chunk)
{
    if (chunk.isObject())
        return QByteArray::fromBase64(chunk.toObject().value(QStringLiteral("base64")).toString().toLatin1());
    return chunk.toString().toUtf8();
}

QStringList readList(const QString &path)
{
    QFile list(path);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int engineOf(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("-j")))
        return 1;
    if (arguments.contains(QStringLiteral("-J")))
        return 2;
    for (const QString &option : {QStringLiteral("--files-from="), QStringLiteral("--errlog-from=")}) {
        const QString value = optionValue(arguments, option);
        if (value.endsWith(QLatin1Char('A')))
            return 1;
        if (value.endsWith(QLatin1Char('B')))
            return 2;
    }
    return 0;
}

QString kindOf(const QStringList &arguments)
{
    if (arguments.value(0) == QLatin1String("-n"))
        return QStringLiteral("search");
    if (arguments.contains(QStringLiteral("-j")) || arguments.contains(QStringLiteral("-J")))
        return QStringLiteral("dryRun");
    return QStringLiteral("transfer");
}

QString remoteArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.contains(QLatin1String("::")))
            return argument;
    }
    return QString();
}

// Appends the entry and answers how many transfer runs came before it: over
// both engines, and of its own engine. Runs that start together take turns
// on the record, so no two get the same number.
struct RunNumbers {
    int all = 0;
    int ofEngine = 0;
};

RunNumbers recordRun(const QString &recordPath, const QJsonObject &entry)
{
    RunNumbers numbers;
    if (recordPath.isEmpty())
        return numbers;
    QFile record(recordPath);
    if (!record.open(QIODevice::ReadWrite))
        return numbers;
    ::flock(record.handle(), LOCK_EX);
    const int engine = entry.value(QStringLiteral("engine")).toInt();
    for (const QByteArray &line : record.readAll().split('\n')) {
        const QJsonObject earlier = QJsonDocument::fromJson(line).object();
        if (earlier.value(QStringLiteral("kind")).toString() != QLatin1String("transfer"))
            continue;
        ++numbers.all;
        if (earlier.value(QStringLiteral("engine")).toInt() == engine)
            ++numbers.ofEngine;
    }
    record.seek(record.size());
    record.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    record.flush();
    ::flock(record.handle(), LOCK_UN);
    return numbers;
}

QJsonValue environmentValue(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? QJsonValue(qEnvironmentVariable(name)) : QJsonValue(QJsonValue::Null);
}

// rsync writes characters it will not print as "\#ooo".
QByteArray unescaped(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == '\\' && i + 4 < name.size() && name.at(i + 1) == '#') {
            bool ok = false;
            const int code = name.mid(i + 2, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 4;
                continue;
            }
        }
        out.append(name.at(i));
    }
    return out;
}

QByteArray bracketed(const QByteArray &value)
{
    return '[' + value + ']';
}

// One progress line in the utility's bracketed column form: the backup
// columns (with the folder, computer and encoded-name columns) or the
// restore columns.
QByteArray progressLine(bool restore, const QByteArray &name, qint64 size, qint64 transferred, qint64 skipped,
                        const QByteArray &rate, const QByteArray &type)
{
    const QByteArray head = bracketed(QByteArray::number(size)) + bracketed(QByteArray::number(size))
                            + bracketed(QByteArray::number(transferred)) + bracketed(QByteArray::number(size))
                            + bracketed(QByteArray::number(skipped)) + bracketed("100") + bracketed(rate.rightJustified(15));
    const QByteArray tail = bracketed(type) + (restore ? QByteArray() : bracketed("0") + bracketed("-") + bracketed("-"))
                            + bracketed(name);
    // The remaining-time column is padded the way the utility pads its
    // columns, which keeps every line long enough to count as progress.
    const int room = std::max(15, 96 - int(head.size() + tail.size()) - 2);
    return head + bracketed(QByteArray("0:00:00").rightJustified(room)) + tail + '\n';
}

// A line of rsync's listing as the utility's search row; nothing for any
// other line.
QByteArray searchRowOf(const QByteArray &line)
{
    static const QRegularExpression entry(
        QStringLiteral("^([-dlcbps][-rwxsStT]{9})\\s+([0-9,]+)\\s+(\\S+ \\S+) (.+)$"));
    const QRegularExpressionMatch match = entry.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return {};
    const QString perm = match.captured(1);
    const QString name = QString::fromUtf8(unescaped(match.captured(4).toUtf8()));
    return QStringLiteral("<item fname=\"%1\" size=\"%2\" mod_time=\"%3\" perm=\"%4\" restype=\"%5\"/>\n")
        .arg(name.toHtmlEscaped(), match.captured(2).remove(QLatin1Char(',')), match.captured(3), perm,
             perm.startsWith(QLatin1Char('d')) ? QStringLiteral("D") : QStringLiteral("F"))
        .toUtf8();
}

QStringList rsyncArgumentsFor(const QStringList &arguments);

class Utility {
public:
    Utility(const QStringList &arguments, const QJsonObject &script)
        : mArguments(arguments)
        , mScript(script)
        , mCancelFile(optionValue(arguments, QStringLiteral("--chk-cancel=")))
        , mErrorLog(optionValue(arguments, QStringLiteral("--errlog-from=")))
        , mRestore(isRestore(arguments))
    {
    }

    int transfer(const QJsonObject &run);
    int dryRun(int engine);
    int search();

private:
    static bool isRestore(const QStringList &arguments)
    {
        // A restore names the remote side first, then the local target.
        return arguments.size() >= 2 && arguments.at(arguments.size() - 2).contains(QLatin1String("::"));
    }
    void errorText(const QByteArray &bytes)
    {
        writeOut(stderr, bytes);
        appendToFile(mErrorLog, bytes);
    }
    void playChunks(const QJsonObject &run);
    int runRsync(const QStringList &handed, const std::function<void(const QByteArray &)> &onLine, bool *wasCancelled);
    void reportItem(const QByteArray &line);

    QStringList mArguments;
    QJsonObject mScript;
    QString mCancelFile;
    QString mErrorLog;
    bool mRestore = false;
    qint64 mTransferred = 0;
    qint64 mSkipped = 0;
    QElapsedTimer mClock;
};

QStringList rsyncArgumentsFor(const QStringList &arguments)
{
    // Each reported file once, after its transfer, with its change flags
    // and size; unchanged files too; names as they are.
    QStringList handed{QStringLiteral("-8"), QStringLiteral("-i"), QStringLiteral("-i"),
                       QStringLiteral("--out-format=") + QString::fromLatin1(kItemMarker) + QStringLiteral("%i|%l|%b|%n")};
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--chk-cancel=")) || argument.startsWith(QLatin1String("--errlog-from=")))
            continue;
        handed << argument;
    }
    return handed;
}

void Utility::playChunks(const QJsonObject &run)
{
    const int pauseMs = run.value(QStringLiteral("pauseMs")).toInt(0);
    const auto play = [&](const QString &key, const std::function<void(const QByteArray &)> &write) {
        for (const QJsonValue &chunk : run.value(key).toArray()) {
            write(chunkBytes(chunk));
            if (pauseMs > 0)
                QThread::msleep(pauseMs);
        }
    };
    play(QStringLiteral("stdout"), [](const QByteArray &bytes) { writeOut(stdout, bytes); });
    play(QStringLiteral("stderr"), [this](const QByteArray &bytes) { errorText(bytes); });
    play(QStringLiteral("errLog"), [this](const QByteArray &bytes) { appendToFile(mErrorLog, bytes); });
}

void Utility::reportItem(const QByteArray &line)
{
    const qsizetype at = line.indexOf(kItemMarker);
    if (at < 0)
        return;
    const QList<QByteArray> fields = line.mid(at + kItemMarker.size()).split('|');
    if (fields.size() < 4)
        return;
    const QByteArray flags = fields.at(0);
    // Files only: folders, links and deletions are no transfers of a file.
    if (flags.size() < 2 || flags.at(1) != 'f' || flags.startsWith('*'))
        return;
    const qint64 size = fields.at(1).toLongLong();
    // The name is the rest of the line, "|" in it included.
    const QByteArray name = unescaped(
        line.mid(at + kItemMarker.size() + fields.at(0).size() + fields.at(1).size() + fields.at(2).size() + 3));
    QByteArray type;
    if (flags.at(0) == '.') {
        type = "SYNC";
        mSkipped += size;
    } else {
        type = flags.mid(2).contains('+') ? "FULL" : "INCREMENTAL";
        mTransferred += size;
    }
    const double seconds = std::max<qint64>(1, mClock.elapsed()) / 1000.0;
    const QByteArray rate = QByteArray::number(double(mTransferred) / 1024.0 / seconds, 'f', 2) + "kB/s";
    writeOut(stdout, progressLine(mRestore, name, size, mTransferred, mSkipped, rate, type));
}

int Utility::runRsync(const QStringList &handed, const std::function<void(const QByteArray &)> &onLine,
                      bool *wasCancelled)
{
    *wasCancelled = false;
    QString program = qEnvironmentVariable("ORVANE_REAL_RSYNC");
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("rsync"));
    QProcess rsync;
    rsync.setProgram(program);
    rsync.setArguments(handed);
    // The password travels in the environment this run was given, nowhere
    // else. Without one rsync would ask the terminal: in a session of its
    // own and with nothing to read it gets no answer, and the run fails
    // instead of waiting. When the engine stops this run, rsync goes too.
    rsync.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    rsync.setStandardInputFile(QProcess::nullDevice());
    const pid_t standIn = ::getpid();
    rsync.setChildProcessModifier([standIn] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Stopped before the line above took effect.
        if (::getppid() != standIn)
            ::_exit(20);
    });
    mClock.start();
    rsync.start();
    if (program.isEmpty() || !rsync.waitForStarted()) {
        errorText("rsync error: the real rsync could not be started (code 14)\n");
        return 14;
    }
    QByteArray pending;
    const auto takeLines = [&](const QByteArray &bytes, bool last) {
        pending += bytes;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            onLine(line);
        }
        if (last && !pending.isEmpty())
            onLine(std::exchange(pending, QByteArray()));
    };
    for (;;) {
        const bool finished = rsync.waitForFinished(kPollMs);
        takeLines(rsync.readAllStandardOutput(), false);
        errorText(rsync.readAllStandardError());
        if (finished || rsync.state() == QProcess::NotRunning)
            break;
        if (cancelled(mCancelFile)) {
            rsync.kill();
            rsync.waitForFinished();
            *wasCancelled = true;
            return kCancelledExit;
        }
    }
    takeLines(rsync.readAllStandardOutput(), true);
    errorText(rsync.readAllStandardError());
    return rsync.exitStatus() == QProcess::NormalExit ? rsync.exitCode() : 255;
}

int Utility::transfer(const QJsonObject &run)
{
    if (cancelled(mCancelFile))
        return kCancelledExit;
    playChunks(run);
    int exitCode = 0;
    if (run.value(QStringLiteral("transfer")).toBool(true)) {
        bool wasCancelled = false;
        exitCode = runRsync(rsyncArgumentsFor(mArguments), [this](const QByteArray &line) { reportItem(line); },
                            &wasCancelled);
        if (wasCancelled)
            return exitCode;
    }
    if (run.value(QStringLiteral("holdUntilCancel")).toBool()) {
        while (!cancelled(mCancelFile))
            QThread::msleep(kPollMs);
        return kCancelledExit;
    }
    return run.contains(QStringLiteral("exit")) ? run.value(QStringLiteral("exit")).toInt() : exitCode;
}

int Utility::dryRun(int engine)
{
    const QString folder = mScript.value(QStringLiteral("quotaFolder")).toString();
    if (folder.isEmpty()) {
        errorText("rsync error: no folder for the dry run's files (code 11)\n");
        return 11;
    }
    const QJsonObject scripted =
        mScript.value(QStringLiteral("dryRuns")).toObject().value(QString::number(engine)).toObject();
    const QStringList listed = readList(optionValue(mArguments, QStringLiteral("--files-from=")));
    QStringList list = listed;
    if (scripted.contains(QStringLiteral("list"))) {
        list.clear();
        for (const QJsonValue &entry : scripted.value(QStringLiteral("list")).toArray())
            list << entry.toString();
    }
    QStringList incList;
    for (const QJsonValue &entry : scripted.value(QStringLiteral("incList")).toArray())
        incList << entry.toString();
    qint64 size = 0;
    if (scripted.contains(QStringLiteral("sizeBytes"))) {
        size = qint64(scripted.value(QStringLiteral("sizeBytes")).toDouble());
    } else {
        // What a dry run measures: the listed files' bytes.
        for (const QString &path : listed) {
            struct stat info {};
            const QString absolute = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
            if (::stat(QFile::encodeName(absolute).constData(), &info) == 0 && S_ISREG(info.st_mode))
                size += qint64(info.st_size);
        }
    }
    const QString letter = engine == 1 ? QStringLiteral("A") : QStringLiteral("B");
    const QString stem = folder + QStringLiteral("/ApplicationFilePathInteractiveBackup");
    const bool written = writeRegularFile(stem + QStringLiteral("List") + letter + QStringLiteral(".txt"),
                                          list.join(QLatin1Char('\r')).toUtf8())
                         && writeRegularFile(stem + QStringLiteral("Size") + letter + QStringLiteral(".txt"),
                                             QByteArray::number(size))
                         && writeRegularFile(stem + QStringLiteral("IncList") + letter + QStringLiteral(".txt"),
                                             incList.join(QLatin1Char('\r')).toUtf8());
    if (!written) {
        errorText("rsync error: the dry run's files could not be written (code 11)\n");
        return 11;
    }
    return scripted.value(QStringLiteral("exit")).toInt();
}

int Utility::search()
{
    const QString remote = remoteArgument(mArguments);
    for (const QJsonValue &value : mScript.value(QStringLiteral("searches")).toArray()) {
        const QJsonObject answer = value.toObject();
        if (!remote.contains(answer.value(QStringLiteral("match")).toString()))
            continue;
        writeOut(stdout, answer.value(QStringLiteral("stdout")).toString().toUtf8());
        return answer.value(QStringLiteral("exit")).toInt(0);
    }
    // Unscripted, the real rsync lists the folder and each entry becomes a
    // search row.
    QStringList handed{QStringLiteral("--list-only"), QStringLiteral("--no-human-readable"), QStringLiteral("-8")};
    for (const QString &argument : mArguments) {
        if (argument != QLatin1String("--xml-output"))
            handed << argument;
    }
    bool wasCancelled = false;
    return runRsync(handed, [](const QByteArray &line) { writeOut(stdout, searchRowOf(line)); }, &wasCancelled);
}

} // namespace

int playRsyncUtility(const QStringList &arguments)
{
    QJsonObject script;
    QFile scriptFile(qEnvironmentVariable("ORVANE_RSYNC_SCRIPT"));
    if (scriptFile.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(scriptFile.readAll()).object();

    const QString kind = kindOf(arguments);
    const int engine = engineOf(arguments);
    Utility utility(arguments, script);

    QJsonObject entry{{QStringLiteral("kind"), kind},
                      {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                      {QStringLiteral("engine"), engine},
                      {QStringLiteral("rsyncPassword"), environmentValue("RSYNC_PASSWORD")},
                      {QStringLiteral("shell"), environmentValue("SHELL")}};
    if (kind == QLatin1String("transfer"))
        entry.insert(QStringLiteral("rsyncArguments"), QJsonArray::fromStringList(rsyncArgumentsFor(arguments)));
    const QString listFile = optionValue(arguments, QStringLiteral("--files-from="));
    if (!listFile.isEmpty())
        entry.insert(QStringLiteral("filesFrom"), QJsonArray::fromStringList(readList(listFile)));
    const RunNumbers numbers = recordRun(qEnvironmentVariable("ORVANE_RSYNC_RECORD"), entry);

    if (kind == QLatin1String("search"))
        return utility.search();
    if (kind == QLatin1String("dryRun"))
        return utility.dryRun(engine);

    QJsonArray runs = script.value(QStringLiteral("runs")).toArray();
    int number = numbers.all;
    const QJsonArray own = script.value(QStringLiteral("engineRuns")).toObject().value(QString::number(engine)).toArray();
    if (!own.isEmpty()) {
        runs = own;
        number = numbers.ofEngine;
    }
    const QJsonObject run = runs.isEmpty() ? QJsonObject() : runs.at(qMin(number, int(runs.size()) - 1)).toObject();
    return utility.transfer(run);
}
