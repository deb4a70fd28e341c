/*
 * Checks, element by element, the argument lists built for the command-line utility from an
 * operation type, an option map, the kind of account and the private key flag. Most lists share a
 * head of general options, followed by the type's own options, the port and the remote path; type
 * 3 is laid out differently and has its own test. The fixture prepares an account and a machine
 * file before each test, and the table then switches accounts from case to case. Since the builder
 * reads the current user and files on disk as well as its parameters, that state has to be in
 * place before a list is built.
 */
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One call to the builder and its expected list. The account matters because the same type and
// options can give different arguments for Standard, Dedup and NewDatabase.
struct BuilderCase {
    const char *name;
    int type;
    TestAccount account;
    QVariantMap options;
    // Used twice: it is passed to the builder and also decides whether the expected head holds the
    // key option.
    bool privateKey;
    QStringList tail; // what follows the head (type 3: what comes before it)
    // Must be false for cases whose option map is a plain QVariantMap, because the proxy argument
    // comes from that map and would be expected in vain.
    bool withProxy = true;
};

// Goes into the option map and is expected back unchanged in the head.
const QString kProxy = QStringLiteral("--proxy=:@10.0.0.1:3128");
const QString kPort = QStringLiteral("--port=6000");
// Ends with a slash, for paths given without a leading one: R + "Mac/Docs".
const QString R = QStringLiteral("alice@srv.example.com::home/");
// Has no slash at the end, for paths that bring their own: Rs + "/Docs". Using the wrong one of
// the two would double or lose a slash.
const QString Rs = QStringLiteral("alice@srv.example.com::home");

// Builds the expected start of a list. The order is part of the check: the key option, if wanted,
// sits between the fixed options and the proxy, which is last.
QStringList head(bool privateKey, bool withProxy)
{
    QStringList list{"--encode", "--password-file=PWDENC", "--xml-output"};
    if (privateKey)
        list << "--pvt-key=KEYENC";
    if (withProxy)
        list << kProxy;
    return list;
}

// Makes an option map that carries the proxy unless told otherwise. The given values are inserted
// after it, so a caller's own "proxyargument" would replace the default.
QVariantMap opts(std::initializer_list<std::pair<const char *, QVariant>> values, bool proxy = true)
{
    QVariantMap map;
    if (proxy)
        map.insert("proxyargument", kProxy);
    for (const auto &value : values)
        map.insert(QLatin1String(value.first), value.second);
    return map;
}

class UtilityArgumentBuilder : public ::testing::Test {
protected:
    // Runs before each test, after env has been constructed, since the paths used here come from
    // it.
    void SetUp() override
    {
        setAccount(TestAccount::Standard);
        QVariantMap machine{{"machineId", "MID-1"}};
        // The builder finds the machine id through this key and file. It surfaces as --uid=MID-1
        // in types 11 and 12, so the id in the file and in those cases must change together.
        env.setKey("RootMachineInfoPath", env.appRoot() + "/machine.plist");
        platform::AtomicFile::write(env.appRoot() + "/machine.plist",
                                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>machineId</key>"
                                    "<string>MID-1</string></dict></plist>");
    }

    void setAccount(TestAccount account)
    {
        setUpTestAccount(account);
        // Every account switch also puts the default key flag back to true. A test that wants
        // another value has to set it after this call.
        User::sharedUser()->setISDefaultKey(true);
    }

    // Equal reference and current checksums make the validation answer YES.
    void writeMatchingChecksums()
    {
        OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
        const QString keyPath = files->pathForApplicationFile(ApplicationFile::EncKeyPath);
        const QString root = files->pathForApplicationFile(ApplicationFile::RootUserFolder);
        // Two pairs are written, one beside the encryption key and one in the user's root folder,
        // with the same text in each file. The key path is joined without a slash, so it has to
        // end in one, while the root gets its slash here.
        for (const QString &path : {keyPath + "ENCL.chk", keyPath + "ENCLTEMP.chk", root + "/Alice.chk",
                                    root + "/Alicetemp.chk"}) {
            // The parent folders may not exist yet in a new test environment, and they have to be
            // there before the file is written.
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(platform::AtomicFile::write(path, "0123456789abcdef0123456789abcdef"));
        }
    }

    QStringList build(int type, const QVariantMap &options, bool privateKey)
    {
        // The second argument is the retry flag from the method's name; these tests cover first
        // attempts only.
        return OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            type, false, options, privateKey);
    }

    // GoogleTest creates a new fixture for each test, so this environment is not shared between
    // tests.
    TestEnvironment env;
};

TEST_F(UtilityArgumentBuilder, BuildsTheExactListOfEveryType)
{
    const QVariantMap search = opts({{"root", "Docs/"}, {"serachkey", "*.txt"}});
    // Several types use the device id only for Dedup: type 19 drops "D" for Standard, while types
    // 7, 9 and 20 keep it. Type 12 wraps the id, so 77 becomes ovd{77}dvo. Type 15 takes
    // 5000000000, which does not fit in 32 bits. Type 18 without a root loses the folder row, the
    // device id and the search path together. Type 22 says --empty-trash for Dedup and NewDatabase
    // but --deletefrom-trash for Standard. Types with no branch of their own give the bare head.
    const QList<BuilderCase> cases = {
        {"0 device list", 0, TestAccount::Standard, opts({}), true, {"--list-device", kPort, R}},
        {"1 nickname", 1, TestAccount::Standard, opts({{"nickname", "Mac"}, {"deviceid", "D1"}, {"version", "Mac OS X 14.1"}}), true,
         {"--nick-update", "--nick-name=Mac", "--device-id=D1", "--os=Mac OS X 14.1", "--location=Orvane", kPort, R}},
        {"2 database type", 2, TestAccount::Standard, opts({}), true, {"--db-type", kPort, R}},
        {"4 quota", 4, TestAccount::Standard, opts({}), true, {"--get-quota", "--timeout=900", kPort, R}},
        {"5 stored quota", 5, TestAccount::Standard, opts({}), true, {"--quota-fromfile", "--timeout=900", kPort, R}},
        {"6 put back", 6, TestAccount::Standard, opts({{"filesfrom", "/t/MoveFiles.txt"}}), false,
         {"--moveto-original", "--no-relative", "--timeout=900", "--files-from=/t/MoveFiles.txt", kPort, R}},
        {"6 put back dedup", 6, TestAccount::Dedup, opts({{"filesfrom", "/t/M.txt"}, {"deviceid", "D9"}}), false,
         {"--moveto-original", "--no-relative", "--timeout=900", "--device-id=D9", "--files-from=/t/M.txt", kPort, R}},
        {"7 device listing", 7, TestAccount::Standard, opts({{"deviceid", "D1"}, {"filepath", "Mac/Docs"}}), true,
         {"--auth-list", "--device-id=D1", kPort, R + "Mac/Docs"}},
        {"8 trash listing without device", 8, TestAccount::Standard, opts({{"filepath", "x"}}), true,
         {"--auth-list", "--trash", kPort, R + "x"}},
        {"8 trash listing with device", 8, TestAccount::Dedup, opts({{"filepath", "x"}, {"deviceid", "D2"}}), true,
         {"--auth-list", "--trash", "--device-id=D2", kPort, R + "x"}},
        {"9 snapshot listing", 9, TestAccount::Standard, opts({{"filepath", "p"}, {"deviceid", "D"}, {"enddate", "1700000000"}}), true,
         {"--timeout=900", "--snap-shot2", "--snapshot-sdate=0", "--snapshot-edate=1700000000", "--device-id=D", kPort, R + "p"}},
        {"10 listing", 10, TestAccount::Standard, opts({{"filepath", "a b/c"}}), true, {"--timeout=900", "--auth-list2", kPort, R + "a b/c"}},
        {"11 create bucket", 11, TestAccount::Dedup, opts({{"nickname", "Mac"}, {"version", "V"}, {"location", "alice"}}), true,
         {"--create-bucket", "--timeout=900", "--nick-name=Mac", "--uid=MID-1", "--os=V", "--location=alice", "--bucket-type=D", kPort, R}},
        {"12 link bucket", 12, TestAccount::Dedup, opts({{"nickname", "Mac"}, {"deviceid", "77"}, {"version", "V"}, {"location", "alice"}}), true,
         {"--link-bucket", "--nick-name=Mac", "--uid=MID-1", "--device-id=ovd{77}dvo", "--os=V", "--location=alice", "--bucket-type=D", kPort, R}},
        {"13 upload rate, empty options", 13, TestAccount::Standard, QVariantMap(), true, {"--trf-uprate", kPort, R}, false},
        {"14 search", 14, TestAccount::Standard, search, true, {"--timeout=900", "--search", kPort, R + "Docs/*.txt"}},
        {"15 version search", 15, TestAccount::Standard, opts({{"root", "r/"}, {"serachkey", "k"}, {"folderVersion", qlonglong(5000000000)}}), true,
         {"--timeout=900", "--search", "--file", "--prv-versions=5000000000", kPort, R + "r/k"}},
        {"16 trash search", 16, TestAccount::Standard, search, true, {"--timeout=900", "--search", "--trash", kPort, R + "Docs/*.txt"}},
        {"17 search page", 17, TestAccount::Standard, opts({{"root", "/r/"}, {"serachkey", "k"}, {"rowid", 40}}), true,
         {"--timeout=900", "--file", "--search", "--rowid=40", "--limit=1000", kPort, Rs + "/r/k"}},
        {"17 search page dedup", 17, TestAccount::Dedup, opts({{"root", "/r/"}, {"serachkey", "k"}, {"rowid", 40}, {"flrowid", 7}, {"deviceid", "D"}}), true,
         {"--timeout=900", "--file", "--search", "--fld-rowid=7", "--rowid=40", "--limit=1000", "--device-id=D", kPort, Rs + "/r/k"}},
        {"18 trash page", 18, TestAccount::Dedup, opts({{"root", "/r/"}, {"serachkey", "k"}, {"rowid", 3}, {"flrowid", 2}, {"deviceid", "D"}}), true,
         {"--timeout=900", "--file", "--search", "--trash", "--fld-rowid=2", "--rowid=3", "--limit=1000", "--device-id=D", kPort, Rs + "/r/k"}},
        {"18 trash page without root", 18, TestAccount::Dedup, opts({{"serachkey", "k"}, {"rowid", 3}, {"flrowid", 2}, {"deviceid", "D"}}), true,
         {"--timeout=900", "--file", "--search", "--trash", "--rowid=3", "--limit=1000", kPort, Rs}},
        {"19 folder size", 19, TestAccount::Standard, opts({{"filepath", "/Docs"}, {"deviceid", "D"}}), false,
         {"-v", "--get-size", "--timeout=900", kPort, Rs + "/Docs"}},
        {"19 folder size dedup", 19, TestAccount::Dedup, opts({{"filepath", "/Docs"}, {"deviceid", "D"}}), false,
         {"-v", "--get-size", "--timeout=900", "--device-id=D", kPort, Rs + "/Docs"}},
        {"20 snapshot folder size", 20, TestAccount::Standard, opts({{"filepath", "/p"}, {"deviceid", "D"}, {"enddate", "9"}}), false,
         {"--timeout=900", "--snap-shot2", "--snapshot-sdate=0", "--snapshot-edate=9", "--folder-size", "--device-id=D", kPort, Rs + "/p"}},
        {"21 delete", 21, TestAccount::Standard, opts({{"filesfrom", "/t/del.txt"}, {"poratbleDest", "Mac"}}), true,
         {"--delete-items", "--no-relative", "--timeout=900", "--files-from=/t/del.txt", kPort, R + "Mac"}},
        {"21 delete dedup", 21, TestAccount::Dedup, opts({{"filesfrom", "/t/del.txt"}, {"poratbleDest", "Mac"}, {"deviceid", "D"}}), true,
         {"--delete-items", "--device-id=D", "--files-from=/t/del.txt", kPort, R + "Mac"}},
        {"22 trash delete dedup", 22, TestAccount::Dedup, opts({{"filesfrom", "/f"}, {"deviceid", "D"}}), true,
         {"--empty-trash", "--timeout=900", "--device-id=D", "--files-from=/f", kPort, R}},
        {"22 trash delete new database", 22, TestAccount::NewDatabase, opts({{"filesfrom", "/f"}}), true,
         {"--empty-trash", "--timeout=900", "--files-from=/f", kPort, R}},
        {"22 trash delete legacy", 22, TestAccount::Standard, opts({{"filesfrom", "/f"}}), true,
         {"--deletefrom-trash", "--timeout=900", "--files-from=/f", kPort, R}},
        {"23 rename", 23, TestAccount::Standard, opts({{"filesfrom", "/r"}}), true,
         {"-v", "--rename2", "--timeout=90", "--files-from=/r", kPort, "alice@srv.example.com::halcove"}},
        {"23 rename dedup", 23, TestAccount::Dedup, opts({{"filesfrom", "/r"}, {"deviceid", "D"}}), true,
         {"-v", "--rename2", "--timeout=90", "--device-id=D", "--files-from=/r", kPort, "alice@srv.example.com::halcove"}},
        {"24 versions dedup", 24, TestAccount::Dedup, opts({{"filepath", "/f"}, {"deviceid", "D"}}), false,
         {"--version-info", "--no-relative", "--timeout=900", "--device-id=D", kPort, Rs + "/f"}},
        {"25 trashed versions dedup", 25, TestAccount::Dedup, opts({{"filepath", "/f"}, {"deviceid", "D"}}), false,
         {"--version-info", "--no-relative", "--timeout=900", "--trash", "--device-id=D", kPort, Rs + "/f"}},
        {"26 versions keep the full remote", 26, TestAccount::Standard, opts({{"filepath", "f"}}), false,
         {"--version-info", "--no-relative", "--timeout=900", kPort, R + "f"}},
        {"27 trashed versions", 27, TestAccount::Standard, opts({{"filepath", "/f"}}), false,
         {"--version-info", "--no-relative", "--timeout=900", "--trash", kPort, Rs + "/f"}},
        {"28 without valid checksums", 28, TestAccount::Standard, opts({{"poratbleDest", "/Vol/b"}, {"filepath", "/f"}}), true,
         {"--version-info", "--no-relative", "--enc-opt", "--mask-name", "--portable", "--portable-dest=/Vol/b", "--timeout=900", kPort, Rs + "/Vol/b/f"}},
        {"29 head only", 29, TestAccount::Standard, opts({{"filepath", "x"}}), true, {}},
        {"-1 head only", -1, TestAccount::Dedup, opts({}), false, {}},
        {"1000 head only", 1000, TestAccount::Standard, QVariantMap(), true, {}, false},
    };
    for (const BuilderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the build, because neighbouring cases use different accounts and the
        // kind left by the last case would pick the wrong arguments.
        setAccount(c.account);
        // The whole list is compared, so an extra, missing or moved argument fails the case.
        EXPECT_EQ(build(c.type, c.options, c.privateKey), head(c.privateKey, c.withProxy) + c.tail);
    }
}

TEST_F(UtilityArgumentBuilder, ReindexPutsTheUtilityPathFirstAndTheHeadLast)
{
    // Both accounts get this same map, including "server-root", so a difference between their
    // lists comes from the account alone.
    const QVariantMap options = opts({{"cluPath", "/opt/zarn"}, {"poratbleDest", "/Vol/B"}, {"output", "/t/o.txt"},
                                      {"error", "/t/e.txt"}, {"server-root", "SR"}});
    // The part both accounts share. The utility's path is the first element here, unlike in the
    // other types, whose lists hold arguments only.
    const QStringList common{"/opt/zarn", "--troveldb-recreate", "--user=alice", "--portable-dest=/Vol/B",
                             "--o=/t/o.txt", "--e=/t/e.txt"};
    setAccount(TestAccount::Dedup);
    // For Dedup the server root goes between the common part and the head; for Standard, below, it
    // is left out although the map still holds it.
    EXPECT_EQ(build(3, options, true), common + QStringList{"--server-root=SR"} + head(true, true));
    setAccount(TestAccount::Standard);
    EXPECT_EQ(build(3, options, true), common + head(true, true));
}

TEST_F(UtilityArgumentBuilder, RestoreListKeepsTheLocalKeyOptionOnlyWithValidChecksums)
{
    // Without these files type 28 goes straight from --portable to --portable-dest, as the table's
    // case shows. With them, --def-local appears in between.
    writeMatchingChecksums();
    const QVariantMap options = opts({{"poratbleDest", "/Vol/b"}, {"filepath", "/f"}});
    for (bool defaultKey : {true, false}) {
        // Set after the fixture has put the flag to true, so that both values reach the builder.
        User::sharedUser()->setISDefaultKey(defaultKey);
        const QStringList list = build(28, options, true);
        // Matches whole elements, so "--portable-dest=/Vol/b" is not mistaken for the option. The
        // assertion below stops the test at -1, before the positions after it are read.
        const qsizetype at = list.indexOf("--portable");
        ASSERT_GE(at, 0);
        EXPECT_EQ(list.at(at + 1), defaultKey ? "--def-local=1" : "--def-local=0");
        EXPECT_EQ(list.at(at + 2), "--portable-dest=/Vol/b");
    }
}

TEST_F(UtilityArgumentBuilder, AbsentOptionsOnlyDropTheProxy)
{
    // With an empty map and no private key, the port and the remote path are still there, since
    // they come from the account and not from the options.
    EXPECT_EQ(build(0, QVariantMap(), false), head(false, false) + QStringList({"--list-device", kPort, R}));
}

} // namespace
