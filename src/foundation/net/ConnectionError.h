#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

// How a request failed. Either no reply came (network, TLS, proxy or
// time-out failure: statusCode 0) or the last reply had a status other than
// 200, which is a failure too and carries that status and its body.
struct ConnectionError {
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    int statusCode = 0;
    QString localizedDescription;
    QByteArray body;
    // The wait for the reply was ended from outside (the application is
    // closing): the caller stops where it is, reports nothing and writes
    // nothing.
    bool waitEnded = false;

    // The failure of a reply whose status is not 200.
    static ConnectionError fromStatus(int status, const QByteArray &replyBody)
    {
        ConnectionError error;
        error.code = QNetworkReply::ProtocolFailure;
        error.statusCode = status;
        error.body = replyBody;
        error.localizedDescription = QStringLiteral("The server answered with status %1").arg(status);
        return error;
    }

    bool hasReply() const { return statusCode != 0; }
    bool isTimeout() const
    {
        return code == QNetworkReply::TimeoutError || code == QNetworkReply::OperationCanceledError;
    }
};

// The HTTP reply of one try.
struct URLResponse {
    int statusCode = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
};
