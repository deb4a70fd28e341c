#include "session/SessionState.h"

SessionState::SessionState(QObject *parent)
    : QObject(parent)
{
}

bool SessionState::isW2Account() const
{
    return userDetails.value(QStringLiteral("mappeduser")).toString().startsWith(QLatin1String("www."));
}
