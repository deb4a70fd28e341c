// Signing in and out through the form, as a user does.

#include "RunningBackupRoad.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");

} // namespace

class SignInRoad : public RunningBackupRoad {};

TEST_F(SignInRoad, PasswordSignInOpensTheTabsAndTellsTheDaemon)
{
    signIn();
    const QMap<QString, QString> sent = web.requestsFor(kDetails).first().formFields();
    EXPECT_EQ(sent.value(QStringLiteral("password")), account().password);
    const QList<QVariantMap> login = daemonData(QStringLiteral("NormalLogin"));
    ASSERT_EQ(login.size(), 1);
    EXPECT_EQ(login.first().value(QStringLiteral("orvaneUserName")).toString(), QStringLiteral("alice"));
    // The window now shows the signed-in tabs.
    EXPECT_TRUE(isShown(QStringLiteral("Backup Now")));
    EXPECT_FALSE(isShown(QStringLiteral("Sign in")));

    // Its trace reads line by line, with nothing alarming and no reply in
    // an opaque encoded form.
    const QStringList lines = applicationTrace().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression lineStart(QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2} [AP]M : "));
    static const QRegularExpression encodedBlock(QStringLiteral("[A-Za-z0-9+/=]{40,}"));
    for (const QString &line : lines) {
        EXPECT_TRUE(lineStart.match(line).hasMatch()) << "a line run into another: " << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("Exception"))) << line.toStdString();
        EXPECT_FALSE(encodedBlock.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(SignInRoad, TwoStepSignInSendsTheTypedCode)
{
    account().twoStep = true;
    signIn();
    const QList<WebServiceStandIn::Request> verified = web.requestsFor(QStringLiteral("/orvane/twofa/v1/verifyOTP"));
    ASSERT_EQ(verified.size(), 1);
    EXPECT_EQ(verified.first().formFields().value(QStringLiteral("otp")), account().verificationCode);
    EXPECT_TRUE(isShown(QStringLiteral("Backup Now")));
}

TEST_F(SignInRoad, SigningOutWhileABackupRunsAsksFirst)
{
    const QString question = QStringLiteral(
        "This action will stop the backup / restore operation which is currently in progress. Would you like to proceed?");
    signIn();
    daemonRunsABackup();
    daemon.clearReceived();

    // "No": still signed in, the daemon told nothing.
    press(QStringLiteral("Account menu"));
    answer(question, QStringLiteral("No"));
    press(QStringLiteral("Disconnect"));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    EXPECT_TRUE(isShown(QStringLiteral("Backup Now")));
    EXPECT_TRUE(daemon.receivedOfType(QStringLiteral("Logout")).isEmpty());

    // "Yes": signed out, the daemon told, the form shown again.
    press(QStringLiteral("Account menu"));
    answer(question, QStringLiteral("Yes"));
    press(QStringLiteral("Disconnect"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("Logout")));
    find(QStringLiteral("Sign in"));
    EXPECT_FALSE(isShown(QStringLiteral("Backup Now")));
}

// The restore tree's first listing after sign-in goes through the utility,
// which alone reports there a wrong key, a cancelled account or a deleted
// device; the listings after it may take the REST interface.
TEST_F(SignInRoad, TheFirstListingAfterSignInIsTheUtilitys)
{
    signIn();
    // A new computer's device was made at sign-in: the tree is listed once
    // the Restore tab shows.
    showTab(QStringLiteral("Restore"));
    QString first;
    ASSERT_TRUE(waitForCondition([&] {
        for (const QString &line : applicationTrace().split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("Calling CLU Command")) || line.contains(QLatin1String("Calling Rest API"))) {
                first = line;
                return true;
            }
        }
        return false;
    })) << "no listing was traced";
    EXPECT_TRUE(first.contains(QStringLiteral("Calling CLU Command"))) << first.toStdString();
    ASSERT_TRUE(waitForCondition([this] { return !utilityRuns({QStringLiteral("--auth-list")}).isEmpty(); }));
}
