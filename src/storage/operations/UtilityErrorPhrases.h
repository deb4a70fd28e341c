/*
 * Constants only, with no code that matches them: the caller picks the search and so decides
 * whether letter case counts. Each is inline, so the files that include this header share one
 * object per phrase. OVRenameController looks for kUtilityError to spot a failed run and for
 * kPasswordMismatch to put its own message in place of the text.
 */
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
// The slash is part of the text searched for, not a choice between two words.
inline const QString kDeviceRemoved = QStringLiteral("device is deleted/removed");
inline const QString kEncryptionVerificationFailed = QStringLiteral("encryption verification failed");
// OVRenameController looks for this without regard to letter case, so "Password mismatch" is found
// too.
inline const QString kPasswordMismatch = QStringLiteral("password mismatch");
inline const QString kUnauthorizedUser = QStringLiteral("unauthorized user");
// Ends at "after", so text that follows it does not matter to a substring search.
inline const QString kIoTimeout = QStringLiteral("io timeout after");
inline const QString kConnectionTimedOut = QStringLiteral("Connection timed out");
inline const QString kProtocolVersionMismatch = QStringLiteral("@ERROR: protocol version mismatch");

// The device commands' errors (ZarnDeviceJob).
inline const QString kCouldNotConnect = QStringLiteral("Could not connect to the server");
// Neither this nor kConnectionTimedOut holds the other, so a search for one does not find the
// other.
inline const QString kRequestTimedOut = QStringLiteral("The request timed out");
inline const QString kOffline = QStringLiteral("The Internet connection appears to be offline");
inline const QString kNetworkUnreachable = QStringLiteral("Network is unreachable");
inline const QString kConnectionReset = QStringLiteral("Connection reset by peer");
inline const QString kShortEncryptionKey = QStringLiteral("private encryption key should have minimum 4 characters");
inline const QString kEncryptionKeyRequired = QStringLiteral("PRIVATE ENCRYPTION KEY IS REQUIRED");
inline const QString kAccountNotConfigured = QStringLiteral("ACCOUNT NOT YET CONFIGURED");
inline const QString kNoDevicesFound = QStringLiteral("no devices found. try later");
inline const QString kAuthenticationFailed = QStringLiteral("AUTHENTICATION FAILED");
inline const QString kNickNameExists = QStringLiteral("bucket exists with same nick name");
inline const QString kAccountExpired = QStringLiteral("account has been expired");
inline const QString kQuotaExceeded = QStringLiteral("quota exceeded");
inline const QString kAccountBlocked = QStringLiteral("account has been blocked");

} // namespace UtilityErrorPhrases
