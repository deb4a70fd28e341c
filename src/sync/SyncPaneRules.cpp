/*
 * Turns the sync state into the set of values the pane should display, without touching a widget.
 * choiceOnTabShown() picks a state from the account's entry, and lookOf() translates a state into
 * titles, flags and texts; stateOf() and wordOf() convert between states and their stored words.
 * The quota is worked out separately from the state. Nothing is kept between calls, so each result
 * depends on the arguments alone.
 */
#include "sync/SyncPaneRules.h"

SyncPaneRules::State SyncPaneRules::stateOf(const QString &word)
{
    // The comparison is exact and case-sensitive: "enable" or an empty word falls through to
    // Disable.
    if (word == QLatin1String("Enable"))
        return State::Enable;
    if (word == QLatin1String("Activate"))
        return State::Activate;
    return State::Disable;
}

QString SyncPaneRules::wordOf(State state)
{
    switch (state) {
    case State::Enable:
        return QStringLiteral("Enable");
    case State::Activate:
        return QStringLiteral("Activate");
    case State::Disable:
        // Leaves the switch for the shared return below, which also gives any value outside the
        // enum a word.
        break;
    }
    return QStringLiteral("Disable");
}

QString SyncPaneRules::enableSyncTitle()
{
    return QStringLiteral("Enable Sync");
}

QString SyncPaneRules::goToFolderTitle()
{
    return QStringLiteral("Go to My Cloud Drive folder");
}

QString SyncPaneRules::inSyncMessage()
{
    return QStringLiteral("Content of your Cloud Drive folder is currently in synchronization with all the linked "
                          "computers. Any modifications\nwithin that folder will automatically be replicated across "
                          "all computers and vice versa.");
}

QString SyncPaneRules::activateMessage()
{
    return QStringLiteral("Start Sync feature by clicking \u2018Enable Sync\u2019 and select a folder in "
                          "your computer to store files that you wish to sync across linked computers "
                          "automatically.");
}

SyncPaneRules::Look SyncPaneRules::lookOf(State state)
{
    // Starts with everything hidden, disabled or unset, so a case sets only what differs. A new
    // field needs a default that suits the states which do not mention it.
    Look look;
    switch (state) {
    case State::Enable:
        look.mainTitle = goToFolderTitle();
        look.mainEnabled = true;
        look.mainTag = kEnabledTag;
        look.changeEnabled = true;
        look.switchShown = true;
        look.switchImage = QStringLiteral("Switch_button_on");
        look.switchToolTip = QStringLiteral("Stop sync");
        look.statusLabel = QStringLiteral("ON");
        look.notificationsShown = true;
        look.notificationsEnabled = true;
        look.selectiveSyncShown = true;
        look.messageShown = true;
        // A text left from the first look would name a button this state
        // does not show.
        look.message = inSyncMessage();
        look.statusBoxesShown = true;
        look.bottomEnabled = true;
        break;
    case State::Disable:
        look.mainTitle = goToFolderTitle();
        look.mainTag = kDisabledTag;
        look.switchShown = true;
        look.switchImage = QStringLiteral("Switch_button_off");
        look.statusLabel = QStringLiteral("OFF");
        look.notificationsShown = true;
        look.messageShown = true;
        look.message = inSyncMessage();
        look.statusBoxesShown = true;
        look.statusTextShown = true;
        // Set explicitly, because an unset optional would leave the bottom elements as the
        // previous state had them.
        look.bottomEnabled = false;
        break;
    // The tag, status label and bottom elements stay unset here, so they keep their earlier
    // values. The message text is replaced although messageShown stays false.
    case State::Activate:
        look.mainTitle = enableSyncTitle();
        look.mainEnabled = true;
        look.mainToolTip = QStringLiteral("Click to start sync and open your Cloud Drive folder.");
        look.introductionShown = true;
        look.message = activateMessage();
        break;
    }
    return look;
}

SyncPaneRules::TabChoice SyncPaneRules::choiceOnTabShown(std::optional<bool> enableEntry, bool detailsOrFolder,
                                                         int planType)
{
    TabChoice choice;
    // Tests whether an entry is present, not its value: a recorded false also enters here and
    // gives Disable.
    if (enableEntry) {
        if (*enableEntry && detailsOrFolder) {
            choice.state = State::Enable;
        } else {
            // Traced only when the entry says enabled but neither the details nor the folder were
            // found; a recorded false is an ordinary case.
            if (*enableEntry)
                choice.trace = QStringLiteral("Sync Details not found,load Disable UI");
            choice.state = State::Disable;
        }
        return choice;
    }
    choice.showsPath = true;
    // Without an entry the plan type decides alone, and detailsOrFolder is not consulted.
    choice.state = planType == 1 ? State::Disable : State::Activate;
    return choice;
}

SyncPaneRules::QuotaLook SyncPaneRules::quotaLook(double used, double total, bool subAccount)
{
    QuotaLook look;
    // A negative figure keeps the quota hidden, for a sub-account too.
    if (used < 0)
        return look;
    // Comes before the check of total, so a sub-account gets its label even when total is 0.
    if (subAccount) {
        look.kind = QuotaLook::Kind::UsedOnly;
        look.usedLabel = QStringLiteral("Space used:");
        return look;
    }
    // A total of 0 would divide by zero, so the quota stays hidden instead. Otherwise the cast
    // cuts the fraction: 2 of 3 gives 66, not 67. The result is not capped, so 3 of 2 gives 150.
    if (total > 0) {
        look.kind = QuotaLook::Kind::Full;
        look.percentage = static_cast<long>(used / total * 100.0);
        look.usedLabel = QStringLiteral("Cloud Drive space utilized:");
    }
    return look;
}
