/*
 * Gives the quota tests a signed-in main controller with its tab view, and helpers that read and
 * write the quota file directly. A test drives the controllers, then checks what the fixture's
 * connections gathered in its lists and what the helpers read back from disk. The helpers find
 * their paths through the shared file manager and user, so they belong after SetUp has signed the
 * account in. That user outlives a single test, which is why its account kind is reset both before
 * and after each one.
 */
#pragma once

// The quota tests' fixture and the quota file's helpers.

#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "UpgradeRequests.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "session/QuotaFile.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

// 1024 * 1024 * 1024 as a double, so that fractions such as 5.5 * kGB keep their value.
inline constexpr double kGB = 1073741824.0;

inline QString sizeText(double bytes)
{
    return HCUtility::quotaUsedFormatedSizeAsString(QVariant(bytes));
}

inline QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The stored figures as their unscrambled texts.
inline QStringList storedQuotaTexts()
{
    const QVariantMap stored = platform::PropertyList::readDictionary(applicationFile(ApplicationFile::UserDetailsPath));
    return {TextExtensions::decryptedString(stored.value(QuotaFile::kTotal).toString()),
            TextExtensions::decryptedString(stored.value(QuotaFile::kUsed).toString())};
}

// Values go in as given, without scrambling. A failed ASSERT_TRUE leaves only this function, so
// the calling test runs on.
inline void writeQuotaFile(const QVariantMap &content)
{
    const QString path = applicationFile(ApplicationFile::UserDetailsPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(path, content));
}

inline void writeAccountFile(const QString &key, const QByteArray &text)
{
    const QString path = SessionValues::keyPath(key, User::sharedUser()->UserName());
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(platform::AtomicFile::write(path, text));
}

// The real main controller with the real tab list, signed in as the test
// account in a private root. Questions are answered by the title clicked
// ("Continue" unless scripted); the levels handed to the quota bar and the
// notices posted to other programs are recorded, and the upgrade's requests
// reach the web-service stand-in.
class QuotaTest : public ::testing::Test {
protected:
    QuotaTest()
    {
        // tabs already exists here, as member initialisers run before the constructor's body.
        main.setMTabViewController(tabs);
        main.setDelayScale(0);
        main.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions.append(message);
            return clicks.answer(message, buttons);
        };
        // The recorder is the context object of both connections. It is declared last and so
        // destroyed first, which cuts them before the lists they append to are gone; the default
        // notification center is not part of the fixture and does not end with it.
        QObject::connect(tabs, &OVTabViewController::quotaPercentageSet, &recorder,
                         [this](long percentage) { levels.append(percentage); });
        QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                         &platform::DistributedNotificationCenter::notificationPosted, &recorder,
                         [this](const QString &name) { notices.append(name); });
    }
    void SetUp() override
    {
        setUpTestAccount();
        resetAccountKind();
        ASSERT_TRUE(upgradeRequests.start(env));
    }
    void TearDown() override { resetAccountKind(); }
    static void resetAccountKind()
    {
        User *user = User::sharedUser();
        user->setZarnUser(true);
        user->setMIsSubAccount(false);
        user->setIsBusinessUser(false);
        user->setMAccountPlanType(QString());
    }

    QString label() { return tabs->mQuotaLable()->text(); }
    QString tooltip() { return tabs->mQuotaLable()->toolTip(); }
    // isHidden tells whether the indicator itself was hidden; isVisible would also be false while
    // its window is not shown.
    bool spinnerShown() { return !tabs->QuotaCalculationIndicator()->isHidden(); }
    int upgrades() const { return upgradeRequests.count(); }

    TestEnvironment env;
    UpgradeRequests upgradeRequests;
    OVMainController main;
    OVTabViewController *tabs = new OVTabViewController;
    QList<long> levels;
    QStringList questions;
    QuestionClicks clicks{QStringList{QStringLiteral("Continue")}};
    QStringList notices;
    QObject recorder;
};
