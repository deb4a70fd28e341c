#pragma once

#include <QString>
#include <QStringList>

// A fixture mount table and sysfs tree under a test folder, installed as the
// process-wide volume source until the fixture ends. Mount points are real
// folders, so that paths inside them exist.
class MountTableFixture {
public:
    enum class Bus { Usb, Sata, Nvme, Mmc, Virtual };

    explicit MountTableFixture(const QString &folder);
    ~MountTableFixture();

    MountTableFixture(const MountTableFixture &) = delete;
    MountTableFixture &operator=(const MountTableFixture &) = delete;

    // A partition of a block device on the given bus.
    void addDisk(const QString &mountPoint, const QString &fileSystemType, Bus bus, bool removable);
    void addNetwork(const QString &mountPoint, const QString &fileSystemType, const QString &source);
    void addPseudo(const QString &mountPoint, const QString &fileSystemType);
    // Drops every mount on this point.
    void remove(const QString &mountPoint);
    // Writes the table and points the volume source at it.
    void install();

    QString mountInfoPath() const { return mFolder + QStringLiteral("/mountinfo"); }
    QString sysfsRoot() const { return mFolder + QStringLiteral("/sys"); }

private:
    void addLine(const QString &deviceNumber, const QString &mountPoint, const QString &fileSystemType,
                 const QString &source);

    QString mFolder;
    QStringList mLines;
    int mNextDisk = 0;
};
