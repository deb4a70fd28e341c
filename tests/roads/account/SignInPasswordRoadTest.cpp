// A password the utility's encoding cannot carry whole: the form says why the
// sign-in stops, and nothing goes on with an altered or missing password.

#include "Road.h"

class SignInPasswordRoad : public Road {};

TEST_F(SignInPasswordRoad, APasswordTheEncodingCannotCarryIsSaidInTheForm)
{
    const QString refusal = QStringLiteral(
        "Unable to sign in: your password has a character (such as an emoji) that cannot be sent to the backup "
        "service. Change your password to one without it, then sign in again.");
    account().password = QStringLiteral("p\U0001F600ss");
    start();
    setText(QStringLiteral("Username"), account().userName);
    setText(QStringLiteral("Password"), account().password);
    press(QStringLiteral("Sign in"));
    find(refusal, QAccessible::StaticText);
    // The form takes another try; nothing was signed in or run with it.
    EXPECT_FALSE(find(QStringLiteral("Sign in"), QAccessible::PushButton)->state().disabled);
    EXPECT_TRUE(daemon.receivedOfType(QStringLiteral("NormalLogin")).isEmpty());
    EXPECT_TRUE(utilityRuns({QStringLiteral("--list-device")}).isEmpty());
    EXPECT_FALSE(isShown(QStringLiteral("Backup Now")));
}
