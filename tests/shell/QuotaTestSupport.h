#pragma once

// The quota tests' main controller and tab controller, signed in as the test
// account in a private root.

#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/AtomicFile.h"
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

// Records every level handed to the bar (the bar itself shows at most 100).
struct QuotaTabs : OVTabViewController {
    QList<long> levels;
    void setQuotaPercentage(long percentage) override
    {
        levels.append(percentage);
        OVTabViewController::setQuotaPercentage(percentage);
    }
};

// A main controller without start-up; questions are answered by the title
// clicked ("Continue" unless scripted), upgrades and distributed notices
// recorded.
struct QuotaMainController : OVMainController {
    QuotaTabs *tabs = new QuotaTabs;
    QStringList questions;
    QuestionClicks clicks{QStringList{QStringLiteral("Continue")}};
    int upgrades = 0;
    QStringList notices;

    QuotaMainController()
    {
        setMTabViewController(tabs);
        setDelayScale(0);
    }
    qint64 askUser(const QString &message, const QStringList &buttons) override
    {
        questions.append(message);
        return clicks.answer(message, buttons);
    }
    void upgrade() override { ++upgrades; }
    void postDistributedNotification(const QString &nameKey) override { notices.append(nameKey); }
};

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

class QuotaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        resetAccountKind();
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

    QString label() { return main.tabs->mQuotaLable()->text(); }
    QString tooltip() { return main.tabs->mQuotaLable()->toolTip(); }
    bool spinnerShown() { return !main.tabs->QuotaCalculationIndicator()->isHidden(); }

    TestEnvironment env;
    QuotaMainController main;
};
