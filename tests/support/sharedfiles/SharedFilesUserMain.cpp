// One user's client on the shared files, for tests that run it as several
// accounts of the computer against one shared folder:
//   orvane-shared-files-user save-job OWNER   adds a job of OWNER to the archive
//   orvane-shared-files-user read-jobs        prints the owners of its jobs
//   orvane-shared-files-user plant            writes a foreign archive in place
//   orvane-shared-files-user sign-in ACCOUNT  writes what a sign-in to ACCOUNT
//                                             keeps in the shared folder: the
//                                             account's checksum and user details
//   orvane-shared-files-user pinned-root      prints "trusted" when the service's
//                                             root certificate is used, else
//                                             "refused: " and why
//   orvane-shared-files-user daemon-trace LINE... adds each line to the daemon's
//                                             trace, as the client's own trace writer
//   orvane-shared-files-user name-computer ACCOUNT NAME stores NAME as this
//                                             computer's folder name of ACCOUNT in
//                                             the multi-computer state, as the
//                                             settings pane's writer does
//   orvane-shared-files-user app-trace LINE... adds each line to the application
//                                             interface trace through the buffered
//                                             writer, which empties it past its limit
// The archive is the one the configuration names (ORVANE_RESOURCES_DIR).
// Exit codes: 0 done, 2 the archive was not read, 3 it was not written.

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/net/ServiceSslConfiguration.h"
#include "platform/ArchivedObject.h"
#include "platform/PropertyList.h"
#include "session/ScheduleArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int run(const QStringList &arguments)
{
    const QString command = arguments.value(0);
    const QString archive = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("SchedulerSettingsFile")));
    if (command == QLatin1String("plant")) {
        QFile file(archive);
        return file.open(QIODevice::WriteOnly) && file.write("planted") == 7 ? 0 : 3;
    }
    if (command == QLatin1String("pinned-root")) {
        const QString problem = ServiceSslConfiguration::pinnedRootProblem();
        QTextStream(stdout) << (problem.isEmpty() ? QStringLiteral("trusted") : QStringLiteral("refused: ") + problem)
                            << '\n';
        return 0;
    }
    if (command == QLatin1String("daemon-trace")) {
        for (const QString &line : arguments.mid(1))
            HCLogger::logDaemonTrace(line);
        // What the writers left for the event loop, as the application's loop would run it.
        QCoreApplication::processEvents();
        return 0;
    }
    if (command == QLatin1String("name-computer") && arguments.size() == 3)
        return NicknameFile::store(arguments.at(1), arguments.at(2), true) ? 0 : 3;
    if (command == QLatin1String("app-trace")) {
        for (const QString &line : arguments.mid(1))
            HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true);
        QCoreApplication::processEvents();
        return 0;
    }
    if (command == QLatin1String("sign-in") && arguments.size() == 2) {
        const QString account = arguments.at(1);
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(account);
        HCUtility::createCheckSums(account);
        // The user details, as the sign-in keeps them: with the password.
        const QString details = OVSupportFileManager::ovFileManager()->pathForApplicationFile(35);
        const bool written = platform::PropertyList::write(
            details, QVariantMap{{QStringLiteral("Username"), account}, {QStringLiteral("Password"), QStringLiteral("pw")}},
            platform::PlistFormat::Xml, platform::FileAccess::Secret);
        const QString checksum = QFileInfo(details).absolutePath() + QLatin1Char('/') + account + QStringLiteral(".chk");
        return written && QFileInfo(checksum).isReadable() ? 0 : 3;
    }
    const bool exists = QFileInfo::exists(archive);
    const std::optional<QVariantList> elements = exists ? ScheduleArchive::read(archive) : QVariantList();
    if (!elements)
        return 2;
    if (command == QLatin1String("read-jobs")) {
        QTextStream out(stdout);
        for (const QVariant &element : *elements) {
            if (ScheduleArchive::isJob(element))
                out << element.value<platform::ArchivedObject>().fields.value(QStringLiteral("username")).toString()
                    << '\n';
        }
        return 0;
    }
    if (command != QLatin1String("save-job") || arguments.size() != 2)
        return 64;
    platform::ArchivedObject job;
    job.className = QStringLiteral("OrvaneScheduleItem");
    job.fields.insert(QStringLiteral("username"), arguments.at(1));
    job.fields.insert(QStringLiteral("orvaneUserName"), ScheduleArchive::accountPart(arguments.at(1)));
    QVariantList saved = *elements;
    saved.append(QVariant::fromValue(job));
    return ScheduleArchive::write(archive, saved) ? 0 : 3;
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Made first: its handler traces the files this run refuses.
    HCBackupProgressLogger *logger = HCBackupProgressLogger::progressLogger();
    const int result = run(application.arguments().mid(1));
    logger->flushAll();
    return result;
}
