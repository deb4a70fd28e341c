/*
 * Checks that a notification reaches the observers of its name, in the order they were added, for
 * as long as their observation object lives. Each observer appends to one shared list, so a single
 * comparison shows who heard a post and in which order.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameInOrderUntilTheObservationEnds)
{
    NotificationCenter center;
    QStringList heard;
    auto first = center.addObserver("a", [&](const Notification &n) {
        heard << "first " + n.object.toString() + " " + n.userInfo.value("k").toString();
    });
    // Held in an optional so that the test can end this observation early with reset().
    std::optional<NotificationCenter::Observation> second =
        center.addObserver("a", [&](const Notification &) { heard << "second"; });
    auto other = center.addObserver("b", [&](const Notification &) { heard << "other"; });

    center.postNotificationName("a", "add", {{"k", "v"}});
    EXPECT_EQ(heard, (QStringList{"first add v", "second"}));

    heard.clear();
    second.reset();
    center.postNotificationName("a");
    // Without an object or user info both parts are empty, which leaves the two separating blanks
    // after "first".
    EXPECT_EQ(heard, (QStringList{"first  "}));

    // A moved observation still observes; the moved-from one ends nothing.
    heard.clear();
    NotificationCenter::Observation moved = std::move(other);
    center.postNotificationName("b");
    EXPECT_EQ(heard, (QStringList{"other"}));
}

} // namespace
