#pragma once

#include <QString>

// The phrases of the transfer utility's errors that the operation
// controllers look for in its output and error text. Each controller keeps
// its own message for a phrase: what the user is told differs on purpose.
namespace UtilityErrorPhrases {

inline const QString kUtilityError = QStringLiteral("ovzarn error:");
inline const QString kAccountUnderMaintenance = QStringLiteral("account is under maintenance");
inline const QString kAccountCancelled = QStringLiteral("account has been cancelled");
inline const QString kDeviceInformationFailed = QStringLiteral("failed to get the device information");
inline const QString kInvalidDeviceId = QStringLiteral("Invalid device id");
inline const QString kDeviceRemoved = QStringLiteral("device is deleted/removed");
inline const QString kEncryptionVerificationFailed = QStringLiteral("encryption verification failed");
inline const QString kPasswordMismatch = QStringLiteral("password mismatch");
inline const QString kUnauthorizedUser = QStringLiteral("unauthorized user");
inline const QString kIoTimeout = QStringLiteral("io timeout after");
inline const QString kConnectionTimedOut = QStringLiteral("Connection timed out");
inline const QString kProtocolVersionMismatch = QStringLiteral("@ERROR: protocol version mismatch");

} // namespace UtilityErrorPhrases
