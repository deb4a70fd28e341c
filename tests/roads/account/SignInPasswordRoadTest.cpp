// A password with a character outside the basic plane (an emoji): the
// account's own escaping carries it whole to the utility, and the sign-in
// goes on with it, neither altered nor missing.

#include "Road.h"

#include "storage/operations/ZarnStringEncodeJob.h"

class SignInPasswordRoad : public Road {};

TEST_F(SignInPasswordRoad, APasswordWithAnEmojiIsCarriedWhole)
{
    account().password = QStringLiteral("p\U0001F600ss");
    start();
    setText(QStringLiteral("Username"), account().userName);
    setText(QStringLiteral("Password"), account().password);
    press(QStringLiteral("Sign in"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("NormalLogin")));
    EXPECT_FALSE(utilityRuns({QStringLiteral("--string-encode=")
                              + ZarnStringEncodeJob::encodeInput(account().password, true)})
                     .isEmpty());
    EXPECT_FALSE(isShown(QStringLiteral(
        "Unable to sign in: your password has a character (such as an emoji) that cannot be sent to the backup "
        "service. Change your password to one without it, then sign in again.")));
}
