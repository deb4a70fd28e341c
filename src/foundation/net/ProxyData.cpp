/*
 * Puts the four fields back to null, their unset state.
 */
#include "foundation/net/ProxyData.h"

void ProxyData::clearProxyData()
{
    mUserName = QString();
    mPassword = QString();
    mIpaddress = QString();
    mPort = QString();
}
