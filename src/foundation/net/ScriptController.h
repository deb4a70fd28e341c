#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/HalcoveEventsXMLParser.h"
#include "foundation/net/HalcoveEventsXMLParserDelegate.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "foundation/net/URLRequest.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class ScriptControllerDelegate;

// The client of the service's account, sync and device endpoints. Each
// asynchronous operation sends one form request through a
// ScriptURLConnection of its own and tells the delegate once how it ended,
// whatever other calls run meanwhile; the blocking operations return the
// reply through their last argument. Every form value is percent-escaped.
// Start requests on a thread whose event loop runs.
class ScriptController : public QObject, public ScriptURLConnectionDelegate, public HalcoveEventsXMLParserDelegate {
    Q_OBJECT
public:
    explicit ScriptController(QObject *parent = nullptr);
    ~ScriptController() override;

    // Not owned. A QObject delegate that is deleted is not called; any other
    // delegate must outlive the request or delete this controller first.
    void setDelegate(ScriptControllerDelegate *delegate);
    ScriptControllerDelegate *delegate() const;

    // The account's private key, for rename, download and upload.
    QString privateKey() const { return mPrivateKey; }
    void setPrivateKey(const QString &key) { mPrivateKey = key; }

    // Time-out of one try of the asynchronous requests.
    void setRequestTimeoutMs(int ms) { mTimeoutMs = ms; }

    void getServerAddressPassword(const QString &user, const QString &password);
    void validateAccount(const QString &server, const QString &user, const QString &password);
    void CreateOrvaneSyncAccountPwdPrivateKey(const QString &user, const QString &password, const QString &key);
    void GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey(const QString &user, const QString &password,
                                                              const QString &key);
    void configureAccountASDefault(const QString &server, const QString &user, const QString &password);
    void configureAccountASPrivate(const QString &server, const QString &user, const QString &password,
                                   const QString &key);
    void getAccountQuota(const QString &server, const QString &user, const QString &password);
    void validateEncryptionKey(const QString &server, const QString &user, const QString &password,
                               const QString &key);
    void DisplayQuota(const QString &server, const QString &user, const QString &password);
    void getAccountDetails(const QString &user, const QString &password);
    void getAllURLsPasswordAccessToken(const QString &user, const QString &password, const QString &token);
    void linkComputerPasswordSystemNameSystemID(const QString &user, const QString &password,
                                                const QString &name, const QString &id);
    void unlinkComputerPasswordSystemNameSystemID(const QString &user, const QString &password,
                                                  const QString &name, const QString &id);
    void forgotPassword(const QString &email);
    void changePasswordPassword(const QString &user, const QString &password);
    void loginFBClient(const QString &signedRequest);
    void linkFBAccountUserNamePassword(const QString &signedRequest, const QString &user, const QString &password);
    void rename(const QString &server, const QString &user, const QString &password, const QString &oldPath,
                const QString &newPath);
    void download(const QString &server, const QString &user, const QString &password, const QString &path);
    // Sends the file; the reply is not read and no delegate call follows.
    // false when the file cannot be read.
    bool upload(const QString &server, const QString &user, const QString &password, const QString &localPath);

    // Blocking: the reply object's entries, or an empty map.
    void getComputerStatusPasswordSystemIDResult(const QString &user, const QString &password,
                                                 const QString &id, QVariantMap *result);
    void shareFilePasswordPathResult(const QString &user, const QString &password, const QString &path,
                                     QVariantMap *result);
    void getPublicLinkPasswordPathFileTypeResult(const QString &user, const QString &password,
                                                 const QString &path, const QString &type, QVariantMap *result);

    // Sends a form request with this controller as the connection's
    // delegate: three tries with a retry address, one without.
    void setupConnectionForURLWithHTTPBodyWithOutPutFormatAndRetryURL(const QUrl &url, const QByteArray &body,
                                                                      const QString &format,
                                                                      const std::optional<QUrl> &retryUrl);
    // The multipart upload request.
    static std::optional<URLRequest> connectionSetupForUpload(const QUrl &url, const QString &user,
                                                              const QString &password, const QString &privateKey,
                                                              const QString &localPath);

    // The reply of the user-details script: "message" "SUCCESS" and every
    // name="value" word of the text.
    static QVariantMap parsedDataForUser(const QString &text);

    // The connection of the latest call still running.
    ScriptURLConnection *theConnection() const;
    // Calls still waiting for their reply (uploads included).
    int runningRequests() const;

    // Where the endpoints live.
    static QUrl serverURL(const QString &server, const QString &path);
    static QUrl hostURL(const QString &hostKey, const QString &path);

    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

    // HalcoveEventsXMLParserDelegate
    void parsedData(const QVariantMap &data) override;
    void parseErrorForData(const QString &errorDescription, const QByteArray &data) override;

private:
    struct Call;
    void startCall(const Call &call);
    enum class Gate { Open, Closed, Gone };
    Gate passGate(const Call &call);
    void startConnection(const URLRequest &request, const std::optional<URLRequest> &retry, const QString &format,
                         bool silent);
    // A call's connection ended: it is dropped; true for a silent one.
    bool finishConnection(ScriptURLConnection *connection);
    void parsedJSONArray(const QByteArray &data);
    void blockingCall(const QString &traceLine, const QUrl &url, const QByteArray &body, QVariantMap *result);
    // The message, or the general one when empty.
    void reportConnectionError(const QString &message = QString());
    ScriptControllerDelegate *liveDelegate() const { return mDelegate.get(); }

    QString mPrivateKey;
    QList<QPointer<ScriptURLConnection>> mConnections;
    // Uploads tell nobody how they ended.
    QList<ScriptURLConnection *> mSilent;
    // Kinds of call (their address path) waiting for the proxy trust check.
    QSet<QString> mAtGate;
    HalcoveEventsXMLParser xmlParser;
    bool mSuppressParsedData = false;
    bool mParseFailed = false;
    int mTimeoutMs = URLRequest::kDefaultTimeoutMs;

    DelegatePointer<ScriptControllerDelegate> mDelegate;
};
