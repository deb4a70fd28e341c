// Where typing goes when the sign-in form shows at the start: into the first
// field that takes input, with the main window in front.

#include "Road.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");

} // namespace

class SignInFocusRoad : public Road {
protected:
    // The name kept of the last sign-in, without its password: the form
    // shows it in a field that takes no input.
    void rememberName()
    {
        const QString remembered = applicationFile(ApplicationFile::LastUserLoginDetailsFilePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(remembered).absolutePath()));
        ASSERT_TRUE(platform::PropertyList::write(
            remembered, QVariantMap{{"RememberDetails", 0}, {"OrvaneUsername", account().userName}}));
    }
    // The main window is the active one: the keyboard types into it.
    bool mainWindowActive() const
    {
        QWidget *active = QApplication::activeWindow();
        return active && active->inherits("OVMainWindow");
    }
};

TEST_F(SignInFocusRoad, TypingAtTheStartGoesIntoThePasswordBesideARememberedName)
{
    rememberName();
    start();
    ASSERT_TRUE(waitForCondition([&] { return mainWindowActive(); }));
    EXPECT_EQ(valueOf(QStringLiteral("Username")), account().userName);
    ASSERT_TRUE(waitForCondition([&] { return focusedControl() == QStringLiteral("Password"); }))
        << "the keyboard focus is in \"" << focusedControl().toStdString() << "\"";

    typeKeys(account().password + QLatin1Char('\n'));
    ASSERT_TRUE(waitForCondition([&] { return !web.requestsFor(kDetails).isEmpty(); }));
    EXPECT_EQ(web.requestsFor(kDetails).first().formFields().value(QStringLiteral("password")), account().password);
    EXPECT_TRUE(daemonReceived(QStringLiteral("NormalLogin")));
}

TEST_F(SignInFocusRoad, TypingAtTheStartGoesIntoTheNameOfAnEmptyForm)
{
    start();
    ASSERT_TRUE(waitForCondition([&] { return mainWindowActive(); }));
    ASSERT_TRUE(waitForCondition([&] { return focusedControl() == QStringLiteral("Username"); }))
        << "the keyboard focus is in \"" << focusedControl().toStdString() << "\"";
    typeKeys(account().userName);
    EXPECT_EQ(valueOf(QStringLiteral("Username")), account().userName);
}
