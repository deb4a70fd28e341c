/*
 * Answers two questions from data held elsewhere: the account kind from the sign-in details, the
 * running jobs from a property list read afresh on every call.
 */
#include "session/SessionState.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

SessionState::SessionState(QObject *parent)
    : QObject(parent)
{
}

bool SessionState::isW2Account() const
{
    // Without a "mappeduser" entry the text is empty, so the answer is no.
    return userDetails.value(QStringLiteral("mappeduser")).toString().startsWith(QLatin1String("www."));
}

QVariantMap SessionState::readCurrentJobs()
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")));
    return platform::PropertyList::readDictionary(path);
}
