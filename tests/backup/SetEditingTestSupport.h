#pragma once

#include "BackupTestSupport.h"

#include <QLabel>
#include <QTextDocumentFragment>
#include <QThread>


// The backup tab test with that tab and table.
class SetEditingTest : public BackupTabTest {
protected:
    void SetUp() override
    {
        BackupTabTest::SetUp();
        editing = new BackupViewController;
        tab = editing;
        adoptTab(editing);
        answerTabList(editing);
        // The backup-type container the shell shows, its online pane in
        // view unless a test says not.
        container = new DedupBackupContainerViewController;
        main.setMDedupBackupContainerViewController(container);
        showOnlinePane(true);
        countSpinnerStops(editing);
        // The tab shown: its page is built, as the tab list builds it.
        editing->view();
        editing->setProgressViewController(new ProgressViewController(editing));
        editing->setPageOpener([this](const QUrl &page) { pages.append(page); });
        table = new BackupsetViewController;
        table->setParent(editing);
        editing->setBackupsetViewController(table);
        // What the set table shows of the daemon's count, and on which thread.
        QObject::connect(
            table, &BackupsetViewController::scanningStarted, table,
            [this](const QString &text) {
                if (QThread::currentThread() != qApp->thread())
                    tableOffMainThread = true;
                tableSteps.append("startScanning:" + text);
            },
            Qt::DirectConnection);
        QObject::connect(table, &BackupsetViewController::totalBackupSizeTextRequested, table,
                         [this](const QString &text) { tableSteps.append("totals:" + text); });
        jobs = new SchedulerController;
        main.setSchedulerController(jobs);
        // As the main controller does at start-up.
        editing->updateTimerDetails(QVariant());
    }
    void TearDown() override
    {
        removeApplicationFile(ApplicationFile::UserStatusForDedup);
        BackupTabTest::TearDown();
    }

    // Puts a tab of the test's own kind in place of the fixture's.
    void replaceTab(BackupViewController *replacement)
    {
        editing = replacement;
        tab = replacement;
        adoptTab(replacement);
        answerTabList(replacement);
        countSpinnerStops(replacement);
        replacement->view();
        replacement->setProgressViewController(new ProgressViewController(replacement));
        replacement->setPageOpener([this](const QUrl &page) { pages.append(page); });
        replacement->setBackupsetViewController(table);
        replacement->updateTimerDetails(QVariant());
    }

    // What the status line asks of the tab list: the backup row selected
    // unless a test says not. The shell's answers are replaced by these.
    void answerTabList(BackupViewController *view)
    {
        view->neighbours().tabListSelectedRow = [this] { return listRow; };
        view->neighbours().tabListSelectedItem = [this] { return listItem; };
        view->neighbours().tabListBackupRowSelected = [this] { return backupRowSelected; };
    }

    // The container's radio marks show the online pane or the local one,
    // as the container sets them when the type changes.
    void showOnlinePane(bool online) { container->updateRadioButtonSelection(online ? 0 : 1); }

    // The settings pane's Cleanup Now spinner, as the tab asks it to stop.
    void countSpinnerStops(BackupViewController *view)
    {
        QObject::connect(view, &BackupViewController::stopCleanupProgressIndRequested, view, [this] { ++spinnerStops; });
    }

    // Whether the step has the set table read the set file again: the file
    // is emptied first, and the table's empty-set label shows once read.
    bool tableReadsSetFile(const std::function<void()> &step)
    {
        table->view();
        writeApplicationFile(ApplicationFile::BackupsetPath, QVariantList{});
        table->mDefaultLabel()->hide();
        step();
        return !table->mDefaultLabel()->isHidden();
    }

    static QString applicationFile(int number)
    {
        return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
    }
    static void writeApplicationFile(int number, const QVariant &value)
    {
        const QString path = applicationFile(number);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, value));
    }
    static void removeApplicationFile(int number) { QFile::remove(applicationFile(number)); }
    // A deduplicated account whose enumeration status is on or off.
    static void setDedupAccount(bool dedup, bool statusOn = true)
    {
        HCUtility::setUserTypeWithDedupState(dedup);
        if (statusOn)
            removeApplicationFile(ApplicationFile::UserStatusForDedup);
        else
            writeApplicationFile(ApplicationFile::UserStatusForDedup, QVariantMap{{"EnumerationStatus", "0"}});
    }
    // The data of every "Enumeration" the daemon received.
    QList<QVariantMap> enumerations()
    {
        QList<QVariantMap> data;
        for (const QVariantMap &message : settledMessages("Enumeration"))
            data.append(message.value("data").toMap());
        return data;
    }

    // The text a label shows, markup taken away.
    static QString shown(const QLabel *label)
    {
        return QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed();
    }
    QLabel *tabLabel() { return main.tabViewController()->mBackupTimerDisplay(); }
    QLabel *containerLabel() { return editing->mBackupTimerDisplayButton(); }

    BackupViewController *editing = nullptr;
    int listRow = 0;
    int listItem = 0;
    bool backupRowSelected = true;
    BackupsetViewController *table = nullptr;
    QStringList tableSteps;
    bool tableOffMainThread = false;
    SchedulerController *jobs = nullptr;
    int spinnerStops = 0;
};
