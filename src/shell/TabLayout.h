#pragma once

#include <QList>
#include <QString>

// The two layouts of the tab list and the tab items behind them. Storage
// accounts that are not private-cloud accounts get the Cloud Drive row;
// every other account the four-row layout. Search, trash and local backup
// are tab items without a row.
namespace TabLayout {

enum class Kind { CloudDrive, FourRow };

struct Row {
    QString title;
    QString image;
    int item;
};

Kind kindFor(bool isStorageAccount, bool isPrivateCloud);
QList<Row> rows(Kind kind);
// How many view controllers the layout takes, in item order.
int controllerCount(Kind kind);
int settingsRow(Kind kind);
int syncRow(Kind kind); // -1 without a Cloud Drive row
int searchItem(Kind kind);
int trashItem(Kind kind);
int localBackupItem(Kind kind);

// What showing an item does. The Cloud Drive layout's item 7 is a page of
// neither layout: there the local backup view is the backup container's
// local side, so it shows item 0 turned to local.
struct Shown {
    int item;
    bool containerTurnedLocal;
};
Shown show(Kind kind, int item);

// The search placeholder chosen when the Restore row is picked.
enum class Placeholder { Account, LocalDisk };
struct RestorePlaceholder {
    Placeholder placeholder;
    bool refreshesTree;
};
// localRestore: the restore view restores from a drive; last: the row
// remembered by a search or display operation; searching: a search is
// pending; localBackupColumn: the backup view is on its local side;
// firstLoginRefresh and deduplicated: a deduplicated account's first visit.
RestorePlaceholder restorePlaceholder(bool localRestore, int last, bool searching, bool localBackupColumn,
                                      bool firstLoginRefresh, bool deduplicated);

} // namespace TabLayout
