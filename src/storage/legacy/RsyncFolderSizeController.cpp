/*
 * Measures one folder by posting its path to a script and reading the byte count from the answer.
 * startFolderSizeCalculation does the whole run: it loads the proxy settings, builds a main and a
 * retry request, waits for the reply and hands it to parseReply. The calling thread is held until
 * the reply is there, while the result goes to the delegate through the main thread. The path and
 * delegate have to be set beforehand.
 */
#include "storage/legacy/RsyncFolderSizeController.h"

#include "storage/legacy/LegacyScriptHosts.h"
#include "storage/legacy/LegacyScriptReply.h"
#include "storage/legacy/RsyncFolderSizeControllerDelegateProtocol.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/net/URLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"

#include "platform/MainThread.h"

#include <algorithm>

RsyncFolderSizeController::RsyncFolderSizeController()
    : mFilePath(QLatin1String(""))
{
}

void RsyncFolderSizeController::setDelegate(RsyncFolderSizeControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

void RsyncFolderSizeController::setFilePath(const QString &path)
{
    // A null path keeps the earlier one; an empty but non-null path is accepted.
    if (!path.isNull())
        mFilePath = path;
}

void RsyncFolderSizeController::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyObject = ProxyController::initWithProxyDetailsFilePath(path);
}

QPair<URLRequest, URLRequest> RsyncFolderSizeController::folderSizeRequests() const
{
    User *user = User::sharedUser();
    const LegacyScriptHosts::Hosts hosts = LegacyScriptHosts::forDeleteAndFolderSize(user->WebServerIP());
    const QString script = QStringLiteral("/cgi-bin/compute_size_long.cgi");
    // Every value is escaped, whichever script variant the account uses.
    const QByteArray body =
        URLRequest::formBody({{QStringLiteral("user"), user->LoggedUserName()},
                              {QStringLiteral("pass"), user->LoggedPassword()},
                              {QStringLiteral("path"), LegacyScriptHosts::escapePath(mFilePath, true) + QLatin1Char('/')}});
    const URLRequest main = URLRequest::formRequest(LegacyScriptHosts::scriptUrl(hosts.main, script), body);
    // The retry is a copy with another host, so both carry the same body.
    return {main, main.withURL(LegacyScriptHosts::scriptUrl(hosts.retry, script))};
}

// "1048576 docs" gives fileSize "1048576", while "1048576" alone has no space and gives nothing.
// The count stays text, so a very large one cannot overflow here.
std::optional<QVariantMap> RsyncFolderSizeController::parseReply(const QString &reply)
{
    const QStringList parts = reply.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return std::nullopt;
    QString size = parts.first();
    size.remove(QLatin1Char('\n'));
    // The first word is the byte count: any other answer ("Authentication
    // failed ...") measured nothing.
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // all_of is true for an empty range, so an empty first word, as from a reply that begins with
    // a space, needs its own test.
    if (size.isEmpty() || !std::all_of(size.cbegin(), size.cend(), isDigit))
        return std::nullopt;
    return QVariantMap{{QStringLiteral("fileSize"), size}};
}

void RsyncFolderSizeController::startFolderSizeCalculation()
{
    setProxyObjectWithSettingsFile(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
    const QPair<URLRequest, URLRequest> requests = folderSizeRequests();
    // The connection is built with the retry request; the main one is passed to the send call.
    URLConnection connection(requests.second);
    URLResponse response;
    ConnectionError error;
    const QByteArray reply = connection.sendSynchronousRequestReturningResponseError(requests.first, &response, &error);
    QString failure;
    std::optional<QVariantMap> output;
    // Either sign is enough: an error that carries a reply counts as a failure even when its code
    // says NoError.
    if (error.code != QNetworkReply::NoError || error.hasReply()) {
        failure = LegacyScriptHosts::redacted(error.localizedDescription, {User::sharedUser()->LoggedPassword()});
    } else {
        const QString answer = QString::fromUtf8(reply);
        const UtilityRunEnd verdict = LegacyScriptReply::ofAnswer(answer);
        if (verdict.isSound())
            output = parseReply(answer);
        // Told by the answer's own words where it has any.
        if (!output) {
            // A sound answer that held no count is quoted by its first line, an unsound one by its
            // cause; "Error" stands in when that text is empty.
            const QString line = verdict.isSound() ? UtilityRunEnd::firstLineOf(answer) : verdict.cause();
            failure = line.isEmpty() ? QStringLiteral("Error")
                                     : LegacyScriptHosts::redacted(line, {User::sharedUser()->LoggedPassword()});
        }
    }
    // The pointer is copied into the lambda and resolved only when that runs, so a delegate gone
    // by then is skipped. The texts are captured by value because the locals may be gone, but this
    // is a plain pointer, so the controller has to live until the call has run.
    const DelegatePointer<RsyncFolderSizeControllerDelegateProtocol> target = mDelegateObj;
    platform::MainThread::run([this, target, failure, output] {
        RsyncFolderSizeControllerDelegateProtocol *d = target.get();
        if (!d)
            return;
        if (output)
            d->FolderSizeCalculationDidFinishSuccessfullyWithOutput(this, *output);
        else
            d->FolderSizeCalculationDidFailWithError(failure, this);
    });
}
