#include "account/LoginViewController.h"

#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/URLRequest.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/OVWifi.h"

// A sign-in that fails while this computer sits behind the Wi-Fi backup
// device without internet access is the device asking to be set up.

void LoginViewController::setWifi(OVWifi *wifi)
{
    mWifi = wifi;
}

OVWifi *LoginViewController::wifi() const
{
    if (mWifi)
        return mWifi;
    return mDelegate ? mDelegate->wifiController() : nullptr;
}

bool LoginViewController::netconnectivity()
{
    return HCUtility::isWebSiteAnswering(URLRequest::kDefaultTimeoutMs);
}

bool LoginViewController::wifiDeviceTakesOverFailure()
{
    if (mIsThinClient)
        return false;
    OVWifi *interface = wifi();
    if (!interface || !interface->isWifiDeviceExists())
        return false;
    const QString gateway = interface->getdefaultgateway();
    if (gateway.isEmpty() || gateway != HCLocalizedString(QStringLiteral("WifiBackupDeviceAddress")))
        return false;
    // Only behind the device is the web site asked: the request blocks.
    if (netconnectivity())
        return false;

    SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr;
    const auto place = [tabs](QWidget *view) {
        if (!tabs)
            return;
        tabs->setLoginContainerContent(view);
        tabs->mLoginContainerView()->show();
    };
    HCBackupProgressLogger *logger = HCBackupProgressLogger::progressLogger();
    if (!interface->wifiDefaultAuthentication(HCLocalizedString(QStringLiteral("WifiBackupDeviceAdminName")), QString())) {
        place(mNewWifiLoginView());
        logger->logAppInterfaceTraceFlush(QStringLiteral("Login:login validation failure set wifilogin view"), false);
    } else {
        place(mNewAvailableNetworksView());
        logger->logAppInterfaceTraceFlush(QStringLiteral("Login:login validation failure set available newtwork view"),
                                          false);
        interface->scanWifiNetwork();
    }
    return true;
}
