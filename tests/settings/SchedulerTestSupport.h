#pragma once

#include "EventLoopWait.h"
#include "FakeSession.h"
#include "TestEnvironment.h"

#include "foundation/config/User.h"
#include "platform/ConsoleUser.h"
#include "session/ScheduleArchive.h"
#include "session/SessionValues.h"
#include "foundation/config/ApplicationFile.h"
#include "settings/SchedulerController.h"
#include "ui/QuietChange.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <unistd.h>

// A job of an owner: scheduleType follows the kind (3 is the restore's).
inline OrvaneScheduleItem job(const QString &owner, int backupType, int status, const QString &account = QStringLiteral("alice"),
                              const QDateTime &time = QDateTime(QDate(2026, 6, 1), QTime(22, 0)))
{
    OrvaneScheduleItem item;
    item.username = owner;
    item.orvaneUserName = account;
    item.backupType = backupType;
    item.scheduleType = backupType == 3 ? 1 : 0;
    item.status = status;
    item.scheduleTime = time;
    return item;
}

// The distinct image names the icons stand for, in order.
inline QStringList imageNames(const QList<QLabel *> &icons)
{
    QStringList names;
    for (QLabel *icon : icons)
        names << icon->property("imageName").toString();
    names.removeDuplicates();
    return names;
}

// Signs in as the storage account "alice" by this test program's user, made
// the console user; the console user's name.
inline QString signInAsAlice()
{
    const QString console = platform::ConsoleUser::nameForUid(::geteuid());
    platform::ConsoleUser::setOverride(console);
    User *user = User::sharedUser();
    user->setUserName(QStringLiteral("alice"));
    user->setLoggedUserName(QStringLiteral("alice"));
    user->setZarnUser(true);
    user->setMIsSubAccount(false);
    user->setEncodedPwd(QStringLiteral("encoded"));
    user->setZarnServerIP(QStringLiteral("store.example"));
    user->setMAccountPlanType(QString());
    return console;
}

inline void signOutAlice()
{
    platform::ConsoleUser::clearOverride();
    User::sharedUser()->setUserName(QString());
    User::sharedUser()->setLoggedUserName(QString());
}

// The scheduler on the fake session, signed in as the storage account
// "alice" by this test program's user, which is the console user; the
// clock stands where a test puts it.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        console = signInAsAlice();
        QDir().mkpath(QFileInfo(archivePath()).absolutePath());
        mScheduler = new SchedulerController;
        mScheduler->setSession(&session);
        mScheduler->setClock([this] { return clock; });
        QObject::connect(mScheduler, &SchedulerController::formOperation, &context,
                         [this](const QString &name) { formCalls << name; });
    }
    void TearDown() override
    {
        delete mScheduler;
        signOutAlice();
    }

    SchedulerController &scheduler() { return *mScheduler; }

public:
    static QString archivePath() { return SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile); }
    static void writeArchive(const QVariantList &elements) { ASSERT_TRUE(ScheduleArchive::write(archivePath(), elements)); }
    static void writeJobs(const QList<OrvaneScheduleItem> &jobs)
    {
        QVariantList elements;
        for (const OrvaneScheduleItem &one : jobs)
            elements.append(one.toVariant());
        writeArchive(elements);
    }
    static QList<OrvaneScheduleItem> archivedJobs()
    {
        QList<OrvaneScheduleItem> jobs;
        for (const QVariant &element : ScheduleArchive::read(archivePath()).value_or(QVariantList())) {
            if (OrvaneScheduleItem::isScheduleItem(element))
                jobs.append(OrvaneScheduleItem::fromArchived(element.value<platform::ArchivedObject>()));
        }
        return jobs;
    }

protected:
    // The jobs the scheduler holds in memory.
    QList<OrvaneScheduleItem> heldJobs() const
    {
        QList<OrvaneScheduleItem> jobs;
        for (const SchedulerController::ScheduleEntry &entry : mScheduler->allConfiguredSchedules()) {
            if (entry.item)
                jobs.append(*entry.item);
        }
        return jobs;
    }

    TestEnvironment env;
    FakeSession session;
    QString console;
    QDateTime clock{QDate(2026, 6, 3), QTime(9, 0)}; // a Wednesday
    QStringList formCalls;
    QObject context;

private:
    SchedulerController *mScheduler = nullptr;
};
