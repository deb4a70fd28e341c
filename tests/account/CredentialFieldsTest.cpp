// What the trace says of the service's replies: field names only, never a
// value, never a credential's name, never an opaque encoded block.

#include "account/CredentialFields.h"
#include "account/DirectRequest.h"

#include <gtest/gtest.h>

TEST(CredentialFieldsTrace, RepliesAreTracedByTheirFieldNamesOnly)
{
    struct Case {
        const char *name;
        QByteArray reply;
        QString traced; // after the reply's size
    };
    const QList<Case> cases{
        {"code sent", R"({"enabled":true,"status":1,"email":"a***@x.com"})", "fields: email, enabled, status"},
        {"credentials", R"({"token":"t0k","password":"pw","status":2})", "fields: status"},
        {"nothing but credentials", R"({"otp":"1234"})", "fields: none"},
        {"not JSON", "<html>oops</html>", "not a JSON object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString traced = DirectRequest::traceText(c.reply);
        EXPECT_EQ(traced, QStringLiteral("%1 bytes, %2").arg(c.reply.size()).arg(c.traced));
        for (const char *secret : {"t0k", "pw\"", "1234", "a***"})
            EXPECT_FALSE(traced.contains(QLatin1String(secret)));
    }
    EXPECT_EQ(CredentialFields::traceText(QVariantMap{{"acctype", "RIDUZA"}, {"Password", "pw1"}, {"pvtkey", "k"}}),
              QStringLiteral("fields: acctype"));
}
