// Signing in and out through the form, as a user does.

#include "Road.h"

class SignInRoad : public Road {};

TEST_F(SignInRoad, PasswordSignInReachesTheDaemon)
{
    signIn();
    const QList<QVariantMap> login = daemonData(QStringLiteral("NormalLogin"));
    ASSERT_EQ(login.size(), 1);
}
