#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QSocketNotifier;

namespace platform {

// Tells when a volume is mounted or unmounted, from the mount table of the
// process-wide volume source. The user info holds the mount point as
// "NSDevicePath". Kernel and system mounts are left out.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(QObject *parent = nullptr);
    ~MountWatcher() override;

    // Reads the mount table again and reports what changed since the last read.
    void rescan();

signals:
    void volumeDidMount(const QVariantMap &userInfo);
    void volumeDidUnmount(const QVariantMap &userInfo);

private:
    QSet<QString> readMountPoints() const;
    void watchTableFile();
    void drainKernelTable();

    QString mTablePath;
    QSet<QString> mMounted;
    QFileSystemWatcher mWatcher;
    QSocketNotifier *mNotifier = nullptr;
    int mTableFd = -1;
};

} // namespace platform
