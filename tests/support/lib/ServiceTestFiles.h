#pragma once

#include <QString>
#include <QVariantMap>

// Files the HTTPS layer reads and writes, for tests that run inside a
// TestEnvironment.
namespace ServiceTestFiles {

// A manual proxy on 127.0.0.1:port, with Basic credentials when a user name
// is given (the password stored scrambled, as the panels store it).
QVariantMap manualProxy(quint16 port, const QString &user = QString(), const QString &password = QString());
// Writes the proxy settings file (application file 98).
bool writeProxySettings(const QVariantMap &settings);

// Creates the folder of the application-interface trace, which the logger
// does not create itself.
void prepareTraceFolder();
// The application-interface trace as written so far.
QString appInterfaceTrace();

} // namespace ServiceTestFiles
