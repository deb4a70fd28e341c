/*
 * Takes one listing from the proxy check through the request and the parsed reply to a single
 * ending. startListing() asks the gate and starts the connection, whose callbacks parse the data
 * or report the failure and then call end(). Parser callbacks collect rows in mFileList and errors
 * in two strings, where a null string means no error. mRun decides whether an ending still counts,
 * so a cancel and a late reply cannot both be told.
 */
#include "storage/rest/RESTListingController.h"

#include "foundation/net/HalcoveEventsXMLParser.h"
#include "foundation/net/ScriptURLConnection.h"
#include "platform/MainThread.h"

#include <QPointer>

const QString RESTListingController::kProxyRefusedError =
    QStringLiteral("Unable to connect to the server. Check your proxy settings.");

RESTListingController::RESTListingController(QObject *parent) : QObject(parent) {}

RESTListingController::~RESTListingController() = default;

void RESTListingController::startListing()
{
    // The window takes input while the proxy check waits: a second start
    // meanwhile leaves the run under way as it is.
    if (mGate.isWaiting())
        return;
    // Begun before the proxy check, so that cancelListing() also works while the gate waits.
    mRun.begin();
    mReplyErrorText.clear();
    resetForStart();
    tellStart();
    // This object can be deleted while the gate waits, so no member may be touched before the
    // check that follows.
    const QPointer<RESTListingController> self(this);
    const ProxyGate::Answer gate = mGate.ask(this, nullptr);
    if (!self)
        return;
    // Cancelled meanwhile, or the application's close ended the wait.
    if (gate == ProxyGate::Answer::Gone) {
        // Tells the cancel only if the run is still open; after an earlier cancel this does
        // nothing.
        cancelListing();
        return;
    }
    // The gate may answer after the run was cancelled; then no request is sent.
    if (!mRun.isRunning())
        return;
    if (gate != ProxyGate::Answer::Open) {
        traceProxyFailure();
        platform::MainThread::run([self, message = mGate.closedText(kProxyRefusedError)] {
            if (self)
                self->end(message);
        });
        return;
    }
    mRun.setConnection(startRequest());
}

void RESTListingController::cancelListing()
{
    if (!mRun.isRunning() || !mRun.end())
        return;
    tellCancel();
}

void RESTListingController::end(const QString &error)
{
    receivedDataObj.clear();
    if (!mRun.end())
        return;
    // The test is for null, not empty: an empty but non-null text would be told as a failure.
    if (error.isNull())
        tellFinish();
    else
        tellFailure(error);
}

void RESTListingController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *)
{
    receivedDataObj = data;
    mParseError.clear();
    HalcoveEventsXMLParser parser;
    parser.setDelegate(this);
    parser.parseXMLFile(receivedDataObj);
    // The parser's callbacks have filled the error strings by now. An unreadable reply takes
    // precedence over one that says ERROR, and rows count only if neither happened.
    if (!mParseError.isNull())
        end(mParseError);
    else if (!mReplyErrorText.isNull())
        end(mReplyErrorText);
    else
        end(QString());
}

void RESTListingController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                ScriptURLConnection *connection)
{
    traceConnectionFailure(error, connection);
    end(error.localizedDescription.isEmpty() ? QStringLiteral("Unable to connect to server.")
                                             : error.localizedDescription);
}

// A reply that says ERROR is a failure, whatever items it holds.
void RESTListingController::parsedData(const QVariantMap &data)
{
    if (data.value(QStringLiteral("message")).toString() == QLatin1String("ERROR"))
        mReplyErrorText = errorReplyFailure(data.value(QStringLiteral("desc")).toString());
}

QString RESTListingController::errorReplyFailure(const QString &description)
{
    // Never null, so an ERROR reply without a description still ends as a failure.
    return description.isEmpty() ? QStringLiteral("ERROR") : description;
}

void RESTListingController::parseErrorForData(const QString &errorDescription, const QByteArray &)
{
    // The fallback text keeps mParseError non-null, which is what marks the parse as failed.
    mParseError = errorDescription.isEmpty() ? QStringLiteral("The reply could not be read") : errorDescription;
}

void RESTListingController::parsedListingOutput(const QVariantList &entries)
{
    for (const QVariant &entry : entries) {
        const QVariantMap row = rowForItem(entry.toMap());
        // An empty row is how rowForItem() leaves an item out. Rows are appended, so several calls
        // during one parse add up.
        if (!row.isEmpty())
            mFileList.append(row);
    }
}
