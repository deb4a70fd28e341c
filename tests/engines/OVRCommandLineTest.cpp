// The rsync-flavoured utility's command lines as whole vectors.

#include "engines/OVRCommandLine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Describes a backup through the tunnel at full throttle, since the flags left at their defaults
// mean just that; a case changes only what it names. Short, distinct values show at once which
// field landed where.
OVRCommandLine base()
{
    OVRCommandLine l;
    l.executable = "E";
    l.sourceFile = "S";
    l.errorLog = "R";
    l.cancelFile = "C";
    l.throttleText = "100";
    l.userName = "Alice";
    l.server = "srv";
    l.destinationPath = "/MyMac";
    l.parentFolder = "/Docs";
    l.target = "/target";
    return l;
}

} // namespace

TEST(OVRCommandLineTest, TheThrottleBecomesABandwidthLimit)
{
    // The results fit 32765 * percent / 100, plus 0.5 and cut toward zero: 50 gives 16382.5 and so
    // 16383, 1 gives 327.65 and so 328. The pause value -1 gives -327.65 + 0.5 = -327.15 and so
    // -327, where rounding to the nearest would give -328.
    const QList<std::pair<QString, QString>> cases = {
        {"100", "--bwlimit=32765"}, {"50", "--bwlimit=16383"}, {"1", "--bwlimit=328"}, {"-1", "--bwlimit=-327"}};
    for (const auto &c : cases)
        EXPECT_EQ(OVRCommandLine::bandwidthArgument(c.first), c.second) << c.first.toStdString();
}

TEST(OVRCommandLineTest, EachKindGivesItsWholeVector)
{
    const QStringList head = {"E", "--compress", "-v", "-t"};
    // Of these a restore takes only --timeout=900.
    const QStringList backupMiddle = {"--inplace", "--bwlimit=32765", "--relative", "--timeout=900"};
    const QStringList tail = {"--errlog-from=R", "--progress", "--block-size=30720", "--files-from=S", "--chk-cancel=C"};
    // The tunnel flag decides two things together: the port here and the host, localhost or the
    // server.
    const QString tunnelPort = "--port=43720", directPort = "--port=65368";
    struct Case {
        const char *name;
        std::function<void(OVRCommandLine &)> set;
        QStringList expected;
    };
    // The slashes are part of what is compared. A restarted backup has a double slash after the
    // module name, and a trailing one only through the tunnel; a restore loses its trailing slash
    // only when restarted directly.
    const QList<Case> cases = {
        {"backup through the tunnel", [](OVRCommandLine &) {},
         head + backupMiddle + QStringList{tunnelPort} + tail + QStringList{"/", "Alice@localhost::halcove/MyMac"}},
        {"backup restarted through the tunnel", [](OVRCommandLine &l) { l.restart = true; },
         head + backupMiddle + QStringList{tunnelPort} + tail + QStringList{"/", "Alice@localhost::halcove//MyMac/"}},
        {"backup restarted directly",
         [](OVRCommandLine &l) {
             l.restart = true;
             l.tunnel = false;
         },
         head + backupMiddle + QStringList{directPort} + tail + QStringList{"/", "Alice@srv::halcove//MyMac"}},
        {"restore directly",
         [](OVRCommandLine &l) {
             l.restore = true;
             l.tunnel = false;
         },
         head + QStringList{"--timeout=900", directPort} + tail + QStringList{"Alice@srv::halcove/Docs/", "/target"}},
        {"restore restarted directly",
         [](OVRCommandLine &l) {
             l.restore = true;
             l.restart = true;
             l.tunnel = false;
         },
         head + QStringList{"--timeout=900", directPort} + tail + QStringList{"Alice@srv::halcove/Docs", "/target"}},
        {"restore restarted through the tunnel",
         [](OVRCommandLine &l) {
             l.restore = true;
             l.restart = true;
         },
         head + QStringList{"--timeout=900", tunnelPort} + tail +
             QStringList{"Alice@localhost::halcove/Docs/", "/target"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh line for each case keeps one case's flags out of the next.
        OVRCommandLine line = base();
        c.set(line);
        EXPECT_EQ(line.arguments(), c.expected);
    }
}

TEST(OVRCommandLineTest, TheDryRunIsAVectorNamingItsEngine)
{
    OVRCommandLine line = base();
    // The number picks -j or -J. A dry run has the shorter timeout of 90 and carries no bandwidth
    // limit, error log or cancel file; its destination has the double slash even without a
    // restart.
    EXPECT_EQ(line.dryRunArguments(1),
              (QStringList{"E", "-v", "-t", "-j", "--compress", "--inplace", "--port=43720", "--timeout=90",
                           "--block-size=30720", "--progress", "--relative", "--files-from=S", "/",
                           "Alice@localhost::halcove//MyMac"}));
    line.tunnel = false;
    const QStringList direct = line.dryRunArguments(2);
    EXPECT_EQ(direct.at(3), "-J");
    EXPECT_EQ(direct.at(6), "--port=65368");
    EXPECT_EQ(direct.last(), "Alice@srv::halcove//MyMac");
}
