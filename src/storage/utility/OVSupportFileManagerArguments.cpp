/*
 * Turns an operation number and a map of options into the argument list for one run of the command
 * line utility. Options common to the operations are gathered in head, then a switch adds those of
 * the chosen operation through ArgumentList, which reads their values from the map. In every known
 * operation but 3 the port and the remote target come last. Head goes in front of the operation's
 * own arguments, except in operation 3, where it follows them.
 */
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/utility/DeviceIdentifier.h"

namespace {


const QString kTimeout = QStringLiteral("--timeout=900");
const QString kSearchLimit = QStringLiteral("--limit=1000");

// Collects arguments in call order and fills in values from the options map. It keeps a reference
// to that map, so it must not outlive it.
class ArgumentList {
public:
    ArgumentList(const QVariantMap &options) : mOptions(options) {}

    // An absent key gives an empty string, so an option built from it is still sent, as in
    // "--device-id=" with nothing after it.
    QString text(const char *key) const { return mOptions.value(QLatin1String(key)).toString(); }
    bool has(const char *key) const { return mOptions.contains(QLatin1String(key)); }
    // Passing the value through a number means that a missing or non-numeric one is sent as 0, not
    // as empty text; intNumber does the same for an int.
    QString longNumber(const char *key) const
    {
        return QString::number(mOptions.value(QLatin1String(key)).toLongLong());
    }
    QString intNumber(const char *key) const
    {
        return QString::number(mOptions.value(QLatin1String(key)).toInt());
    }

    void add(const QString &element) { mList.append(element); }
    void add(const char *option) { mList.append(QLatin1String(option)); }
    // An option text followed by the value of a key.
    void add(const char *option, const char *key) { mList.append(QLatin1String(option) + text(key)); }

    QStringList mList;

private:
    const QVariantMap &mOptions;
};

} // namespace

// Each case reads its keys under the spelling used here, "poratbleDest" and "serachkey" included;
// a key that is not in the map is not reported but yields an empty value. A number outside 0 to 28
// yields the common options alone.
QStringList OVSupportFileManager::getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
    int operationType, bool isRetry, const QVariantMap &options, bool addPrivateKey) const
{
    Q_UNUSED(isRetry);
    User *user = User::sharedUser();

    QStringList head;
    head << QStringLiteral("--encode") << QStringLiteral("--password-file=") + user->EncodedPwd()
         << QStringLiteral("--xml-output");
    if (addPrivateKey)
        head << QStringLiteral("--pvt-key=") + user->EncodedPrivKey();
    // Passed on whole as one element, with no option text put in front; without the key, nothing
    // is added.
    if (options.contains(QStringLiteral("proxyargument")))
        head << options.value(QStringLiteral("proxyargument")).toString();

    // Lowercased for the remote target and for --user; validateCheckSums further down is given the
    // name as the user object holds it.
    const QString userName = user->UserName().toLower();
    const QString server = user->ZarnServerIP();
    const QString remote = userName + QLatin1Char('@') + server + QStringLiteral("::home/");
    // The same target without its last slash. A path joined to it has to bring its own leading
    // slash: "/docs" gives "::home/docs", while "docs" would give "::homedocs".
    const QString shortRemote = remote.chopped(1);
    const QString port = user->Port();

    ArgumentList a(options);
    // Joins the values straight onto the target, in the order given and with no separator: remote
    // with root "docs/" and serachkey "tax" ends in "::home/docs/tax". A missing key adds nothing.
    auto remoteWith = [&](const QString &base, std::initializer_list<const char *> keys) {
        QString element = base;
        for (const char *key : keys)
            element += a.text(key);
        return element;
    };

    switch (operationType) {
    case 0:
        a.add("--list-device"); a.add(port); a.add(remote);
        break;
    case 1:
        a.add("--nick-update"); a.add("--nick-name=", "nickname"); a.add("--device-id=", "deviceid");
        a.add("--os=", "version"); a.add(QStringLiteral("--location=") + DeviceIdentifier::defaultLocation()); a.add(port); a.add(remote);
        break;
    case 2:
        a.add("--db-type"); a.add(port); a.add(remote);
        break;
    case 3:
        // The value of cluPath has to stay the first element, which is why this case returns by
        // itself, with the common options at the end instead of in front.
        a.add(a.text("cluPath")); a.add("--troveldb-recreate"); a.add(QStringLiteral("--user=") + userName);
        a.add("--portable-dest=", "poratbleDest"); a.add("--o=", "output"); a.add("--e=", "error");
        if (HCUtility::isDedupServer())
            a.add("--server-root=", "server-root");
        return a.mList + head;
    case 4:
        a.add("--get-quota"); a.add(kTimeout); a.add(port); a.add(remote);
        break;
    case 5:
        a.add("--quota-fromfile"); a.add(kTimeout); a.add(port); a.add(remote);
        break;
    case 6:
        a.add("--moveto-original"); a.add("--no-relative"); a.add(kTimeout);
        if (HCUtility::isDedupServer())
            a.add("--device-id=", "deviceid");
        a.add("--files-from=", "filesfrom"); a.add(port); a.add(remote);
        break;
    case 7:
        a.add("--auth-list"); a.add("--device-id=", "deviceid"); a.add(port);
        a.add(remoteWith(remote, {"filepath"}));
        break;
    case 8:
        a.add("--auth-list"); a.add("--trash");
        // Unlike in operation 7, the device id is optional here: without the key the whole option
        // is left out rather than sent empty.
        if (a.has("deviceid"))
            a.add("--device-id=", "deviceid");
        a.add(port); a.add(remoteWith(remote, {"filepath"}));
        break;
    case 9:
        a.add(kTimeout); a.add("--snap-shot2"); a.add("--snapshot-sdate=0"); a.add("--snapshot-edate=", "enddate");
        a.add("--device-id=", "deviceid"); a.add(port); a.add(remoteWith(remote, {"filepath"}));
        break;
    case 10:
        a.add(kTimeout); a.add("--auth-list2"); a.add(port); a.add(remoteWith(remote, {"filepath"}));
        break;
    case 11:
        a.add("--create-bucket"); a.add(kTimeout); a.add("--nick-name=", "nickname");
        a.add(QStringLiteral("--uid=") + HCUtility::machineID()); a.add("--os=", "version");
        a.add("--location=", "location"); a.add("--bucket-type=D"); a.add(port); a.add(remote);
        break;
    case 12:
        a.add("--link-bucket"); a.add("--nick-name=", "nickname");
        a.add(QStringLiteral("--uid=") + HCUtility::machineID());
        a.add(QStringLiteral("--device-id=") + DeviceIdentifier::wrap(a.text("deviceid")));
        a.add("--os=", "version"); a.add("--location=", "location"); a.add("--bucket-type=D");
        a.add(port); a.add(remote);
        break;
    case 13:
        a.add("--trf-uprate"); a.add(port); a.add(remote);
        break;
    case 14:
        a.add(kTimeout); a.add("--search"); a.add(port); a.add(remoteWith(remote, {"root", "serachkey"}));
        break;
    case 15:
        a.add(kTimeout); a.add("--search"); a.add("--file");
        a.add(QStringLiteral("--prv-versions=") + a.longNumber("folderVersion"));
        a.add(port); a.add(remoteWith(remote, {"root", "serachkey"}));
        break;
    case 16:
        a.add(kTimeout); a.add("--search"); a.add("--trash"); a.add(port);
        a.add(remoteWith(remote, {"root", "serachkey"}));
        break;
    case 17:
    case 18: {
        a.add(kTimeout); a.add("--file"); a.add("--search");
        if (operationType == 18)
            a.add("--trash");
        // Operation 17 always builds the full form. Operation 18 does so only when both root and
        // serachkey are present, even if empty; with either missing it asks for the target without
        // a path, and the folder row id and device id are left out too.
        const bool fullPage = operationType == 17 || (a.has("root") && a.has("serachkey"));
        if (fullPage) {
            const bool dedup = HCUtility::isDedupServer();
            if (dedup)
                a.add(QStringLiteral("--fld-rowid=") + a.intNumber("flrowid"));
            a.add(QStringLiteral("--rowid=") + a.intNumber("rowid"));
            a.add(kSearchLimit);
            if (dedup)
                a.add("--device-id=", "deviceid");
            a.add(port); a.add(remoteWith(shortRemote, {"root", "serachkey"}));
        } else {
            a.add(QStringLiteral("--rowid=") + a.intNumber("rowid")); a.add(kSearchLimit);
            a.add(port); a.add(shortRemote);
        }
        break;
    }
    case 19:
        a.add("-v"); a.add("--get-size"); a.add(kTimeout);
        if (HCUtility::isDedupUser() != 0)
            a.add("--device-id=", "deviceid");
        a.add(port); a.add(remoteWith(shortRemote, {"filepath"}));
        break;
    case 20:
        a.add(kTimeout); a.add("--snap-shot2"); a.add("--snapshot-sdate=0"); a.add("--snapshot-edate=", "enddate");
        a.add("--folder-size"); a.add("--device-id=", "deviceid"); a.add(port);
        a.add(remoteWith(shortRemote, {"filepath"}));
        break;
    case 21:
        if (HCUtility::isDedupServer()) {
            a.add("--delete-items"); a.add("--device-id=", "deviceid");
        } else {
            a.add("--delete-items"); a.add("--no-relative"); a.add(kTimeout);
        }
        a.add("--files-from=", "filesfrom"); a.add(port); a.add(remoteWith(remote, {"poratbleDest"}));
        break;
    case 22:
        // The order of the tests matters: a dedup server wins over the new database flag, and only
        // the last branch uses the other trash option and adds a path to the target.
        if (HCUtility::isDedupServer()) {
            a.add("--empty-trash"); a.add(kTimeout); a.add("--device-id=", "deviceid");
            a.add("--files-from=", "filesfrom"); a.add(port); a.add(remote);
        } else if (user->isNewDBZarnUser()) {
            a.add("--empty-trash"); a.add(kTimeout); a.add("--files-from=", "filesfrom"); a.add(port); a.add(remote);
        } else {
            a.add("--deletefrom-trash"); a.add(kTimeout); a.add("--files-from=", "filesfrom"); a.add(port);
            a.add(remoteWith(remote, {"poratbleDest"}));
        }
        break;
    case 23:
        a.add("-v"); a.add("--rename2"); a.add("--timeout=90");
        if (HCUtility::isDedupServer())
            a.add("--device-id=", "deviceid");
        a.add("--files-from=", "filesfrom"); a.add(port);
        // Built by hand because it ends in "::halcove", while both prepared targets carry
        // "::home".
        a.add(userName + QLatin1Char('@') + server + QStringLiteral("::halcove"));
        break;
    case 24:
    case 25:
        a.add("--version-info"); a.add("--no-relative"); a.add(kTimeout);
        if (operationType == 25)
            a.add("--trash");
        a.add("--device-id=", "deviceid"); a.add(port); a.add(remoteWith(shortRemote, {"filepath"}));
        break;
    case 26:
        a.add("--version-info"); a.add("--no-relative"); a.add(kTimeout); a.add(port);
        a.add(remoteWith(remote, {"filepath"}));
        break;
    case 27:
        a.add("--version-info"); a.add("--no-relative"); a.add(kTimeout); a.add("--trash"); a.add(port);
        a.add(remoteWith(shortRemote, {"filepath"}));
        break;
    case 28:
        a.add("--version-info"); a.add("--no-relative"); a.add("--enc-opt"); a.add("--mask-name"); a.add("--portable");
        // Left out when the key file or the account changed since the
        // reference checksums were taken.
        if (HCUtility::validateCheckSums(user->UserName()))
            a.add(QStringLiteral("--def-local=%1").arg(user->isDefaultKey() ? 1 : 0));
        // The value of poratbleDest is used twice: in this option and, in front of filepath, in
        // the remote target.
        a.add("--portable-dest=", "poratbleDest"); a.add(kTimeout); a.add(port);
        a.add(remoteWith(shortRemote, {"poratbleDest", "filepath"}));
        break;
    default:
        break;
    }
    return head + a.mList;
}
