#pragma once

#include "Road.h"

#include <QList>
#include <QString>
#include <QStringList>

// The restore side of the window: the account's backed-up files and its
// trash, as the transfer utility lists, searches, versions, puts back and
// deletes them. Every answer of the utility stand-in comes from the one
// description of the account below, so that the roads only say what the
// user does and what should follow.
//
//   class RestoreTreeRoad : public RestoreRoad {};
//   TEST_F(RestoreTreeRoad, ...) {
//       openRestore();                       // signed in, the Restore tab listed
//       tick(kTree, {"Docs", "c.txt"});
//       pressRestoreNow();
//   }
class RestoreRoad : public Road {
public:
    // One item of the account: a path below the device (no leading "/"),
    // a folder when it ends in "/".
    struct Item {
        QString path;
        qint64 size = 0;
        int version = 1;
    };
    // What the account holds, and what its trash holds.
    static const QList<Item> &backedUp();
    static const QList<Item> &trashed();

    // The names the roads find the views' controls by.
    static const QString kTree;

protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in and shows the Restore tab once its root is listed.
    void openRestore();
    // The account's devices as the utility lists them once this computer's
    // was made at the sign-in: this one and another ("Studio").
    void answerDevices();
    // openRestore(), then the devices answered as above.
    void openRestoreOnDevices();
    // Restore Now of the shown view, trusted by the service; returns the
    // restore request the daemon received.
    QVariantMap pressRestoreNow(const QString &button = QStringLiteral("Restore Now"));
    // The daemon reports the restore it was asked for as started and
    // finished, as a restore of this user that shows its summary.
    void finishRestore(const QVariantMap &request);
    // Steps armed for the restore summary: it is read, then closed; the
    // titles of the windows shown then are kept.
    void closeSummaryWhenShown(QString *summaryText);
    QStringList mWindowTitles;
    // What the utility says it put back or deleted from the trash (paths
    // as it names them, without the leading "/").
    void answerPutBack(const QStringList &paths);
    void answerTrashDeletion(const QStringList &paths);
    // Every shown control of the window has a name.
    void expectNamedControls();
    // The window's least size fits its default size, and every shown
    // control lies inside it, each button's title whole.
    void expectFitsTheWindow();

private:
    void serveFiles();
};
