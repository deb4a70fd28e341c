#pragma once

#include <QString>
#include <QUrl>

// The value of a configuration key of the bundle's Localizable.plist. A key
// the dictionary lacks yields the key itself; no key (a null text) yields the
// empty text. On deduplicated accounts "ExecuterPathZarn" is read as
// "ExecuterPathDedupZarn".
QString HCLocalizedString(const QString &key);

// A page of the service's web site ("/help/Mac/login.htm", a fragment may
// follow), on the host the deployment names in "WebApplicationHostURL".
QUrl webSitePage(const QString &path);

// Forgets the loaded dictionary so that the next lookup loads it again from
// the current resource folder. Only tests that switch resource folders use it.
void HCLocalizedStringReload();
