// Every control of the sign-in form, reached by its name as a user does, each
// with what must follow outside the application.

#include "ControlTableRoad.h"
#include "PlistReadBack.h"

#include "foundation/config/ApplicationFile.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>

namespace {

const QString kClientToken = QStringLiteral("/orvane/login/social/client_token");
const QString kSocialPoll = QStringLiteral("/social/poll");

} // namespace

class SignInFormControlsRoad : public ControlTableRoad {
protected:
    QUrl page(const QString &path) const { return QUrl(web.url().toString() + path); }
    int timesOpened(const QUrl &wanted) const { return int(openedPages().count(wanted)); }
    // The details the form keeps of the last sign-in, read by the system's
    // property-list library.
    QVariantMap rememberedDetails() const
    {
        return PlistReadBack::dictionary(applicationFile(ApplicationFile::LastUserLoginDetailsFilePath));
    }
};

TEST_F(SignInFormControlsRoad, EveryControlOfTheFormOpensWhatItSays)
{
    // Google's sign-in hands back a page that asks the browser for the account.
    const QUrl socialPage = web.url(kSocialPoll);
    web.setReply(kClientToken,
                 WebServiceStandIn::Reply::ok(QJsonDocument(QJsonObject{
                                                  {"error", false}, {"result", QJsonObject{{"token", socialPage.toString()}}}})
                                                  .toJson()));
    web.setReply(kSocialPoll, WebServiceStandIn::Reply::ok(R"({"error":false,"result":null})"));
    start();
    const QUrl signUp = page(QStringLiteral("/orvane/signup"));
    reachEach({
        {QStringLiteral("Help"), QStringLiteral("the sign-in help page opens"),
         [&] { return timesOpened(page(QStringLiteral("/help/Mac/sign_in"))) == 1; }},
        {QStringLiteral("Forgot Password?"), QStringLiteral("the password page opens"),
         [&] { return timesOpened(page(QStringLiteral("/orvane/forgotPassword/redirectPassword"))) == 1; }},
        {QStringLiteral("Create new account"), QStringLiteral("the sign-up page opens"),
         [&] { return timesOpened(signUp) == 1; }},
        {QStringLiteral("New to Orvane? Create an account"), QStringLiteral("the sign-up page opens again"),
         [&] { return timesOpened(signUp) == 2; }},
        {QStringLiteral("Single Sign-On (SSO)"), QStringLiteral("the single sign-on form shows"),
         [&] { return isShown(QStringLiteral("Sign in to non-SSO account")); }},
        {QStringLiteral("Sign in to non-SSO account"), QStringLiteral("the password form shows again"),
         [&] { return isShown(QStringLiteral("Forgot Password?")); }},
        {QStringLiteral("Sign in with Google"), QStringLiteral("the service is asked and its page opens"),
         [&] { return !web.requestsFor(kClientToken).isEmpty() && timesOpened(socialPage) == 1; }},
    });
}

// A remembered user unticks Remember me on the form: the details kept of
// the last sign-in no longer say to remember them.
TEST_F(SignInFormControlsRoad, UntickingRememberMeForgetsTheRememberedUser)
{
    signIn();
    press(QStringLiteral("Account menu"));
    press(QStringLiteral("Disconnect"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("Logout")));
    find(QStringLiteral("Sign in"), QAccessible::PushButton);
    reachEach({
        {QStringLiteral("Remember me"), QStringLiteral("the kept details say not to remember"),
         [&] { return rememberedDetails().value(QStringLiteral("RememberDetails")).toInt() == 0; },
         [&] { toggle(QStringLiteral("Remember me")); }},
    });
}

// Trust this device ticked by a screen reader asks first, as a click does;
// the user's Cancel leaves the box unticked and the device untrusted.
TEST_F(SignInFormControlsRoad, TrustThisDeviceAsksFirst)
{
    account().twoStep = true;
    start();
    setText(QStringLiteral("Username"), account().userName);
    setText(QStringLiteral("Password"), account().password);
    press(QStringLiteral("Sign in"));
    find(QStringLiteral("Verification code"));
    bool asked = false;
    // The question's own Cancel: the verification window has one too.
    whenShown(QStringLiteral("Continue"), [&] {
        asked = true;
        QAccessibleInterface *question = QAccessible::queryAccessibleInterface(QApplication::activeModalWidget());
        const QList<QAccessibleInterface *> cancel = ScreenReader::findAll(QStringLiteral("Cancel"), QAccessible::PushButton, question);
        check(cancel.size() == 1, QStringLiteral("the question shows no Cancel"));
        cancel.first()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    reachEach({
        {QStringLiteral("Trust this device"), QStringLiteral("the user is asked, and the box stays unticked on Cancel"),
         [&] { return asked && !find(QStringLiteral("Trust this device"))->state().checked; },
         [&] { toggle(QStringLiteral("Trust this device")); }},
    });
    setText(QStringLiteral("Verification code"), account().verificationCode);
    press(QStringLiteral("Verify"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("NormalLogin")));
}

// What a sign-in traces reads line by line, each line with its date, and
// every colour the window asks for is in the colour table.
TEST_F(SignInFormControlsRoad, TheSignInTracesWholeLinesAndNoMissingColour)
{
    account().kind = AccountKind::Storage;
    signIn();
    showTab(QStringLiteral("Restore"));
    find(QStringLiteral("Restore Now"));
    static const QRegularExpression lineStart(
        QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2} [AP]M : \\S"));
    const QStringList lines = applicationTrace().split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lineStart.match(lines.at(i)).hasMatch()) << "not a whole line: \"" << lines.at(i).toStdString() << "\"";
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("No named colour"))) << line.toStdString();
}
