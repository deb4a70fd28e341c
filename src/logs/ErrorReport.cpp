/*
 * Builds the text of a support request and the form body that carries it. Logs are gathered in two
 * steps: logSources only resolves paths through the session values, and logsText then reads those
 * files without touching the session. reportText places the result between the user's message and
 * the release date, and formBody wraps the finished report. The functions share no mutable state,
 * only constants. A log that cannot be read leaves its place empty instead of stopping the report.
 */
#include "logs/ErrorReport.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/net/URLRequest.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "platform/SystemInfo.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace ErrorReport {

namespace {

// Closes the block of log sections, each sync log and the report itself.
const QString kSeparator = QString(96, QLatin1Char('*')) + QLatin1Char('\n');
// The most of one sync log a report carries.
constexpr qint64 kSyncLogBytes = 4 * 1024 * 1024;

// The unfilled format is what gets looked up, so the key stays the same whatever values are filled
// in afterwards.
QString localized(const char *format, const QStringList &arguments)
{
    return TextFormat::fill(HCLocalizedString(QLatin1String(format)), arguments);
}

QString megabytes(const QVariant &scrambled)
{
    double value = TextExtensions::decryptedString(scrambled.toString()).toDouble();
    if (value < 0)
        value = 0;
    return QString::number(value, 'f', 0);
}

// The text of a file read from its end: the continuation bytes of a
// character cut at the start are left out.
QString textFromEnd(const QByteArray &tail, bool cut)
{
    qsizetype start = 0;
    // Continuation bytes have the top bits 10, which the mask tests. If the cut falls inside "é"
    // (C3 A9), the tail starts with A9, and A9 & C0 is 80, so it is skipped. A character has at
    // most three such bytes, hence the limit of 3. An uncut file is decoded from its first byte,
    // and an empty tail ends the loop at once.
    while (cut && start < 3 && start < tail.size() && (uchar(tail.at(start)) & 0xC0) == 0x80)
        ++start;
    return QString::fromUtf8(QByteArrayView(tail).sliced(start));
}

// A sync log whole, or its last bytes with a line saying it was cut: any
// member may have made it large.
QString syncLogText(const QString &path)
{
    // The limit of 4,194,304 bytes applies to each file separately, and KeepTail keeps the newest
    // part of a log that grows at its end.
    const platform::SharedFiles::Contents file =
        platform::SharedFiles::read(path, kSyncLogBytes, platform::SharedFiles::Oversize::KeepTail);
    if (file.status != platform::SharedFiles::Contents::Read)
        return {};
    const QString text = textFromEnd(file.bytes, file.cut);
    return file.cut ? QStringLiteral("[%1 is cut: only its last %2 bytes follow]\n").arg(path).arg(kSyncLogBytes) + text
                    : text;
}

} // namespace

std::optional<QString> validationMessage(const Form &form)
{
    // The address is checked before the message, so a form failing both shows only the address
    // alert. A message of blanks counts as empty. User name, phone, ticket and subject are not
    // checked.
    if (!HCUtility::isEmailID(form.email))
        return form.email.isEmpty() ? QStringLiteral("Enter an email address ") : QStringLiteral("Provide a valid email address");
    if (form.message.trimmed().isEmpty())
        return QStringLiteral("Enter your feedback/query.");
    return std::nullopt;
}

std::optional<QString> lastSignInUserName()
{
    bool ok = false;
    const QVariantMap login =
        platform::PropertyList::readDictionary(SessionValues::applicationFile(ApplicationFile::LastUserLoginDetailsFilePath), &ok);
    // Only a failed read gives nullopt. A file that reads but lacks the key gives an empty name,
    // so callers have to expect both.
    if (!ok)
        return std::nullopt;
    return login.value(QStringLiteral("OrvaneUsername")).toString();
}

QString logTail(const QString &path)
{
    // One UTF-8 byte gives at most one UTF-16 character, and the longest
    // sequence is four bytes: this many bytes from the end hold the last
    // characters whatever the text, with room to start at a whole character.
    constexpr qint64 kTailBytes = 3 * kTailCharacters + 4;
    // The limit is 3 * 20480 + 4 = 61444 bytes. Three-byte characters are the costliest per UTF-16
    // unit: 20480 of them need 61440 bytes, and after up to 3 bytes are dropped at the cut, 61441
    // remain. Four-byte characters yield two units each and so need less.
    const platform::SharedFiles::Contents file =
        platform::SharedFiles::read(path, kTailBytes, platform::SharedFiles::Oversize::KeepTail);
    if (file.status != platform::SharedFiles::Contents::Read)
        return {};
    // The bytes read can decode to more than the limit, as plain ASCII gives up to 61444
    // characters, so the text is trimmed again. A shorter text is returned whole.
    return textFromEnd(file.bytes, file.cut).right(kTailCharacters);
}

QString reportText(const Form &form)
{
    // Paths and files are both handled on the calling thread. To read the logs on a worker, call
    // logSources on the main thread, logsText on the worker and then the other overload.
    return reportText(form, logsText(logSources()));
}

QString reportText(const Form &form, const QString &logs)
{
    const QString appName = HCLocalizedString(QStringLiteral("ApplicationFullName"));
    QString text;
    text += localized("<<< USER FEEDBACK FROM %@ version %@ >>>\n", {appName.toUpper(), platform::MainBundle::bundleVersion()});
    const platform::SystemInfo::OsRelease os = platform::SystemInfo::osRelease();
    text += localized("User's Operating System: %@ \n", {os.name});
    text += localized("OS Version: %@\n", {os.version});
    text += localized("Computer Name: %@\n", {HCUtility::currentMachineName()});
    const QVariantMap proxy = platform::PropertyList::readDictionary(SessionValues::keyPath(QStringLiteral("ProxySetting")));
    // A missing "ProxyEnable" converts to 0 and is reported as a direct connection.
    text += localized("Does the user connect through a proxy server? %@\n",
                      {proxy.value(QStringLiteral("ProxyEnable")).toInt() != 0 ? QStringLiteral("Connected via Proxy server")
                                                                               : QStringLiteral("Direct (No Proxy Server)")});
    text += localized("%@  Username: %@ \n", {appName, form.userName});

    bool ok = false;
    // The configured path is itself a format, completed with the user name from the form, so the
    // quota belongs to that account.
    const QString quotaPath =
        TextFormat::fill(SessionValues::applicationFile(ApplicationFile::UserDetailsPath), {form.userName});
    const QVariantMap quota = platform::PropertyList::readDictionary(quotaPath, &ok);
    // Without a readable details file both quota lines are left out, so the report does not show
    // zeros that look like real figures.
    if (ok) {
        text += localized("User's Quota: %@ MB\n", {megabytes(quota.value(QStringLiteral("TOTALQUOTASIZE")))});
        text += localized("User's Used Space: %@ MB\n", {megabytes(quota.value(QStringLiteral("USEDQUOTASIZE")))});
    }
    const QVariantMap syncState =
        platform::PropertyList::readDictionary(SessionValues::keyPath(QStringLiteral("SyncStateFilePath")));
    // Sync details are added only if the state file marks this user name as true. The index line
    // further depends on its file opening, while the used space line does not.
    if (SessionValues::isTrue(syncState.value(form.userName))) {
        const QString home = QDir::homePath();
        const QVariantMap syncUser = platform::PropertyList::readDictionary(
            TextFormat::fill(HCLocalizedString(QStringLiteral("SyncDetailsUserPath")), {home, form.userName}));
        text += localized("Sync user's Used Space: %@ MB\n", {megabytes(syncUser.value(QStringLiteral("USEDQUOTASIZE")))});
        QFile index(TextFormat::fill(HCLocalizedString(QStringLiteral("IndexFileInfoPath")), {home, form.userName}));
        if (index.open(QIODevice::ReadOnly))
            text += localized("Sync index: %@", {QString::fromUtf8(index.readAll())});
    }
    text += localized("User's e-mail address: (%@) \n", {form.email});
    text += localized("User's Contact Phone Number: (%@) \n", {form.phone});
    text += localized("TroubleTicketNumber(if any) : (%@) \n", {form.ticket});
    // The message is joined on and not filled into a format, so a "%@" typed by the user stays as
    // it is.
    text += QStringLiteral("\n") + HCLocalizedString(QStringLiteral("User 's technical issues/comments/suggestions:\n"))
            + QStringLiteral("\n") + form.message + QStringLiteral("\n");

    // The logs go in unchanged, so a caller passing its own text must end it with a line break to
    // keep the release date on a separate line.
    text += logs;
    text += localized("Release Date : %@", {platform::MainBundle::infoValue(QStringLiteral("ReleaseDate")).toString()})
            + QStringLiteral("\n") + kSeparator;
    return text;
}

LogSources logSources()
{
    // The order of this table is the order of the sections in the report. Each header ends in a
    // line break and logsText adds another, which leaves a blank line above the log.
    const struct {
        const char *header;
        int file;
    } sections[] = {
        {"-------------- Daemon Session Log ----------\n", ApplicationFile::ScheduledBackupLog},
        {"-------------- Enumeration Trace Log ----------\n", ApplicationFile::DeduplicationTraceFilePath},
        {"-------------- Interactive Trace Log ----------\n", ApplicationFile::InteractiveTraceFilePath},
        {"-------------- Backup Log ----------\n", ApplicationFile::OperationTraceFilePath},
        {"-------------- AppInterface Trace Log ----------\n", ApplicationFile::AppInterfaceTraceFilePath},
        {"-------------- AppInterface Trace Log ----------\n", ApplicationFile::AppInterfaceTraceFilePath},
        {"-------------- Daemon Trace Log ----------\n", ApplicationFile::DaemonTraceFilePath},
        {"-------------- Schedule Trace Log ----------\n", ApplicationFile::ScheduleTraceFilePath},
        {"-------------- Enumeration Trace Log ----------\n", ApplicationFile::DeduplicationTraceFilePath},
        {"-------------- Monitor Trace Log ----------\n", ApplicationFile::MonitorTraceFilePath},
        {"-------------- Interactive Session Log ----------\n", ApplicationFile::InteractiveSessionLog},
        {"-------------- Web Management Log ----------\n", ApplicationFile::WebManagementLogFilePath},
        {"-------------- Sync Daemon Trace Log ----------\n", ApplicationFile::SyncDaemonTraceLogFilePath},
    };
    LogSources sources;
    for (const auto &section : sections)
        sources.sections.append({QLatin1String(section.header), SessionValues::applicationFile(section.file)});
    sources.logsFolder = SessionValues::keyPath(QStringLiteral("LogsFolderPath"));
    return sources;
}

QString logsText(const LogSources &sources)
{
    QString text;
    const qsizetype count = sources.sections.size();
    // A section is followed by two line breaks, the last one by three. With 13 sections, i = 12 is
    // the last. With none, the text starts at the separator.
    for (qsizetype i = 0; i < count; ++i) {
        text += sources.sections.at(i).first + QStringLiteral("\n") + logTail(sources.sections.at(i).second)
                + (i + 1 == count ? QStringLiteral("\n\n\n") : QStringLiteral("\n\n"));
    }
    text += kSeparator;

    QStringList syncFiles;
    // The walk enters subfolders but takes no symbolic links, so a link in the logs folder cannot
    // pull in a file from elsewhere.
    QDirIterator it(sources.logsFolder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The test is on the path relative to the logs folder, so "OVSync.log" and everything
        // under "OVSyncData/" match, but "old/OVSync.log" does not. Case matters.
        if (QDir(sources.logsFolder).relativeFilePath(path).startsWith(QLatin1String("OVSync")))
            syncFiles.append(path);
    }
    // The iterator promises no order, so sorting keeps reports comparable. It compares text, not
    // numbers: "OVSync10" comes before "OVSync2".
    syncFiles.sort();
    for (const QString &path : std::as_const(syncFiles))
        text += syncLogText(path) + QStringLiteral("\n") + kSeparator;
    return text;
}

// The receiving address comes from the localized strings, while the user's own address travels
// separately in "user_email". The report is taken as given, so it must be complete before this
// call.
QByteArray formBody(const Form &form, const QString &report)
{
    return URLRequest::formBody({
        {QStringLiteral("EMAIL"), HCLocalizedString(QStringLiteral("ErrorReportSupportAddress"))},
        {QStringLiteral("SUBJECT"), form.subject},
        {QStringLiteral("CONTENT"), report},
        {QStringLiteral("user_email"), form.email},
    });
}

} // namespace ErrorReport
