// Stand-in of the transfer utility.
//
// ORVANE_ZARN_RECORD names a file to which every run appends one JSON line:
// {"arguments": [...], "argumentFile": path or null, "argumentFileContent":
// text, "argumentFileMode": octal permission bits}.
// ORVANE_ZARN_SCRIPT names a JSON file {"runs": [run, ...]}; run n (counted
// from the lines already in the record) plays runs[n], the last one again
// once they run out. A run holds:
//   "stdout", "stderr": lists of chunks, each a text or {"base64": bytes},
//       written one by one with "pauseMs" (default 30) between them;
//   "outFile", "errFile": chunk lists written the same way into the files
//       named by the "--o=" and "--e=" arguments ("outFile" also into the
//       one named by "--out-file=", where string encoding answers);
//   "exit": the exit code; "hang": wait until killed; "crash": abort.
// With "answers" [{"when": [text, ...], "run": run}, ...] in the script, a run
// whose arguments hold every text of "when" (each inside some argument) plays
// that run instead, the last answer that matches winning; it takes no turn
// of "runs". An answer serves a whole kind of run whatever the order runs
// come in (a started application lists, measures and asks in its own order).
// "errFile" goes into the legacy "--errlog-from=" file too, and the entry
// records the "RSYNC_PASSWORD" the run was given ("rsyncPassword").
// With "encodings" {input: answer} in the script, a string-encoding run
// writes the answer given for its "--string-encode=" input (nothing for one
// not given) and exits 0; it takes no turn of "runs".
// A run with "transfer" {"results": {path: result}, "default": result,
// "pathPauseMs": n, "holdUntilCancel": bool} plays an engine transfer: for
// each path of its "--files-from=" list it writes one progress line
// (key="value" form) into the "--o=" file; result "done" (the default) is a
// full transfer, "sync" a file already in sync, "fail:<text>" writes the
// text and a line end into the "--e=" file instead. Before each path it
// stops when the "--chk-cancel=" file reads "3", and it waits while the
// "--bw-file=" file reads "-1". The entry records the list ("filesFrom").
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray chunkBytes(const QJsonValue &chunk)
{
    if (chunk.isObject())
        return QByteArray::fromBase64(chunk.toObject().value(QStringLiteral("base64")).toString().toLatin1());
    return chunk.toString().toUtf8();
}

const QByteArray kEncodeOption = "--string-encode=";
// In the record, the entry of a run an answer played.
const QByteArray kAnsweredMark = "\"answered\":true";

// Appends the entry and answers how many runs came before this one (not
// counting string-encoding runs when skipEncodings). Runs that start
// together take turns on the record (an exclusive lock), so no two get the
// same number.
int recordRun(const QString &recordPath, const QJsonObject &entry, bool skipEncodings)
{
    if (recordPath.isEmpty())
        return 0;
    QFile record(recordPath);
    if (!record.open(QIODevice::ReadWrite))
        return 0;
    ::flock(record.handle(), LOCK_EX);
    int runs = 0;
    for (const QByteArray &line : record.readAll().split('\n')) {
        if (!line.isEmpty() && !(skipEncodings && line.contains(kEncodeOption)) && !line.contains(kAnsweredMark))
            ++runs;
    }
    record.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    record.flush();
    ::flock(record.handle(), LOCK_UN);
    return runs;
}

QString optionValue(const QStringList &arguments, const QString &option)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(option))
            return argument.mid(option.size());
    }
    return QString();
}

void writeChunks(FILE *stream, const QJsonArray &chunks, int pauseMs)
{
    for (const QJsonValue &chunk : chunks) {
        const QByteArray bytes = chunkBytes(chunk);
        fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        fflush(stream);
        QThread::msleep(pauseMs);
    }
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

void appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

QByteArray attribute(const QString &value)
{
    return value.toHtmlEscaped().toUtf8();
}

// One documented progress line for a whole file.
QByteArray progressLine(const QString &path, qint64 size, qint64 total, bool inSync)
{
    QString name = path;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return "<item fname=\"" + attribute(name) + "\" size=\"" + QByteArray::number(size) + "\" tottrf_sz=\"" +
           QByteArray::number(total) + "\" cum_size=\"0\" per=\"100\" rate_trf=\"1.00 kB/s\" trf_type=\"" +
           (inSync ? "SYNC" : "FULL") + "\" file_ver=\"1\" mod_time=\"2026-01-01 00:00:00\" />\n";
}

bool cancelled(const QString &cancelFile)
{
    return !cancelFile.isEmpty() && fileText(cancelFile) == "3";
}

void playTransfer(const QJsonObject &transfer, const QStringList &effective, const QStringList &list)
{
    const QJsonObject results = transfer.value(QStringLiteral("results")).toObject();
    const QString fallback = transfer.value(QStringLiteral("default")).toString(QStringLiteral("done"));
    const int pathPause = transfer.value(QStringLiteral("pathPauseMs")).toInt(0);
    const QString out = optionValue(effective, QStringLiteral("--o="));
    const QString err = optionValue(effective, QStringLiteral("--e="));
    const QString cancelFile = optionValue(effective, QStringLiteral("--chk-cancel="));
    const QString throttle = optionValue(effective, QStringLiteral("--bw-file="));
    qint64 total = 0;
    for (const QString &path : list) {
        if (path.isEmpty())
            continue;
        while (!throttle.isEmpty() && fileText(throttle) == "-1" && !cancelled(cancelFile))
            QThread::msleep(5);
        if (cancelled(cancelFile))
            return;
        const QString result = results.value(path).toString(fallback);
        if (result.startsWith(QLatin1String("fail:"))) {
            appendToFile(err, result.mid(5).toUtf8() + '\n');
        } else {
            struct stat info {};
            const qint64 size = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
            const bool inSync = result == QLatin1String("sync");
            if (!inSync)
                total += size;
            appendToFile(out, progressLine(path, size, total, inSync));
        }
        if (pathPause > 0)
            QThread::msleep(pathPause);
    }
    while (transfer.value(QStringLiteral("holdUntilCancel")).toBool() && !cancelled(cancelFile))
        QThread::msleep(5);
}

void writeFileChunks(const QString &path, const QJsonArray &chunks, int pauseMs)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    for (const QJsonValue &chunk : chunks) {
        file.write(chunkBytes(chunk));
        file.flush();
        QThread::msleep(pauseMs);
    }
}

// The run of the last answer whose every text stands in some argument.
QJsonObject answerFor(const QJsonArray &answers, const QStringList &arguments)
{
    for (qsizetype i = answers.size() - 1; i >= 0; --i) {
        const QJsonObject answer = answers.at(i).toObject();
        bool matches = true;
        for (const QJsonValue &text : answer.value(QStringLiteral("when")).toArray()) {
            const QString wanted = text.toString();
            matches = matches && std::any_of(arguments.cbegin(), arguments.cend(),
                                             [&wanted](const QString &argument) { return argument.contains(wanted); });
        }
        if (matches)
            return answer.value(QStringLiteral("run")).toObject();
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList given = app.arguments().mid(1);

    QJsonObject entry;
    entry.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(given));
    QStringList effective = given;
    const QString argumentFile = optionValue(given, QStringLiteral("--utf8-cmd="));
    if (!argumentFile.isEmpty()) {
        QFile file(argumentFile);
        QByteArray content;
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
        struct stat info {};
        const int mode = ::stat(QFile::encodeName(argumentFile).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        entry.insert(QStringLiteral("argumentFile"), argumentFile);
        entry.insert(QStringLiteral("argumentFileContent"), QString::fromUtf8(content));
        entry.insert(QStringLiteral("argumentFileMode"), mode);
        effective = QString::fromUtf8(content).split(QLatin1Char('\n'));
    } else {
        entry.insert(QStringLiteral("argumentFile"), QJsonValue::Null);
    }
    entry.insert(QStringLiteral("rsyncPassword"), qEnvironmentVariable("RSYNC_PASSWORD"));
    QStringList filesFrom;
    const QString listFile = optionValue(effective, QStringLiteral("--files-from="));
    if (!listFile.isEmpty()) {
        QFile list(listFile);
        if (list.open(QIODevice::ReadOnly))
            filesFrom = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        entry.insert(QStringLiteral("filesFrom"), QJsonArray::fromStringList(filesFrom));
    }

    QJsonObject script;
    QFile scriptFile(qEnvironmentVariable("ORVANE_ZARN_SCRIPT"));
    if (scriptFile.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(scriptFile.readAll()).object();
    const QJsonValue encodings = script.value(QStringLiteral("encodings"));
    const QJsonObject answer = answerFor(script.value(QStringLiteral("answers")).toArray(), effective);
    if (!answer.isEmpty())
        entry.insert(QStringLiteral("answered"), true);
    const int runNumber = recordRun(qEnvironmentVariable("ORVANE_ZARN_RECORD"), entry, encodings.isObject());

    const QString encodeInput = optionValue(effective, QString::fromLatin1(kEncodeOption));
    if (encodings.isObject() && !encodeInput.isEmpty()) {
        const QJsonValue encoded = encodings.toObject().value(encodeInput);
        if (encoded.isString())
            writeFileChunks(optionValue(effective, QStringLiteral("--out-file=")), QJsonArray{encoded}, 0);
        return 0;
    }

    QJsonObject run;
    const QJsonArray runs = script.value(QStringLiteral("runs")).toArray();
    if (!answer.isEmpty())
        run = answer;
    else if (!runs.isEmpty())
        run = runs.at(qMin(runNumber, int(runs.size()) - 1)).toObject();

    const int pauseMs = run.value(QStringLiteral("pauseMs")).toInt(30);
    writeFileChunks(optionValue(effective, QStringLiteral("--e=")), run.value(QStringLiteral("errFile")).toArray(), pauseMs);
    writeFileChunks(optionValue(effective, QStringLiteral("--errlog-from=")), run.value(QStringLiteral("errFile")).toArray(),
                    pauseMs);
    writeFileChunks(optionValue(effective, QStringLiteral("--o=")), run.value(QStringLiteral("outFile")).toArray(), pauseMs);
    writeFileChunks(optionValue(effective, QStringLiteral("--out-file=")), run.value(QStringLiteral("outFile")).toArray(),
                    pauseMs);
    writeChunks(stdout, run.value(QStringLiteral("stdout")).toArray(), pauseMs);
    writeChunks(stderr, run.value(QStringLiteral("stderr")).toArray(), pauseMs);
    if (run.value(QStringLiteral("transfer")).isObject())
        playTransfer(run.value(QStringLiteral("transfer")).toObject(), effective, filesFrom);

    if (run.value(QStringLiteral("crash")).toBool())
        std::abort();
    if (run.value(QStringLiteral("hang")).toBool()) {
        for (;;)
            ::pause();
    }
    return run.value(QStringLiteral("exit")).toInt(0);
}
