/*
 * Resets the four proxy fields to null strings, keeping nothing of them.
 */
#include "foundation/ProxyData.h"

void ProxyData::clearProxyData()
{
    mUserName = QString();
    mPassword = QString();
    mIpaddress = QString();
    mPort = QString();
}
