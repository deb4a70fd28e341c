#pragma once

#include <QString>

#include <optional>

// What the Cloud Drive pane shows, decided without a display: the look of
// each state, the state chosen when the tab is shown, and the quota.
class SyncPaneRules {
public:
    SyncPaneRules() = delete;

    enum class State { Enable, Disable, Activate };
    // "Enable" and "Activate" are themselves; any other word is "Disable".
    static State stateOf(const QString &word);
    static QString wordOf(State state);

    // The main button's tag records the state shown.
    static constexpr int kEnabledTag = 3001;
    static constexpr int kDisabledTag = 3002;

    static QString enableSyncTitle();
    static QString goToFolderTitle();
    // What sync does, shown with the switch (on or off).
    static QString inSyncMessage();
    static QString activateMessage();

    // One state's elements; an unset optional leaves the element as it is.
    struct Look {
        QString mainTitle;
        bool mainEnabled = false;
        QString mainToolTip;
        std::optional<int> mainTag;
        bool changeEnabled = false;
        bool switchShown = false;
        QString switchImage;
        QString switchToolTip;
        std::optional<QString> statusLabel;
        bool notificationsShown = false;
        bool notificationsEnabled = false;
        bool selectiveSyncShown = false;
        bool introductionShown = false;
        bool messageShown = false;
        std::optional<QString> message;
        bool statusBoxesShown = false;
        bool statusTextShown = false;
        // The heading, used-space label, quota text, help button, path field
        // and quota button; their opacity follows.
        std::optional<bool> bottomEnabled;
    };
    static Look lookOf(State state);

    // The state shown when the tab is shown. enableEntry is the account's
    // entry in the enable-state file (nothing: never activated here);
    // detailsOrFolder: the sync details are complete or the folder exists.
    struct TabChoice {
        State state = State::Disable;
        // A line for the trace; empty for none.
        QString trace;
        // The sync folder path is shown before the state.
        bool showsPath = false;
    };
    static TabChoice choiceOnTabShown(std::optional<bool> enableEntry, bool detailsOrFolder, int planType);

    // The sync quota from the details' figures (a missing figure is 0).
    struct QuotaLook {
        enum class Kind { Hidden, Full, UsedOnly } kind = Kind::Hidden;
        // Used ÷ total × 100, cut to a whole number.
        long percentage = 0;
        QString usedLabel;
    };
    static QuotaLook quotaLook(double used, double total, bool subAccount);
};
