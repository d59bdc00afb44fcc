// test::SmallDisk: a real, small file system (tmpfs) mounted over a folder, which a test can fill
// up to the last byte and free again, so that SQLite meets a real full disk.
//
// Mounting needs root (CI runs the tests as root); where it is not allowed, mounted() is false and
// skipReason() says why, for GTEST_SKIP. The mount is lazily detached on destruction (a database
// connection may still hold a file there) and the folder is left as it was before.
// Thread: the test's main thread.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace dayvane {

namespace test {

class SmallDisk {
public:
    SmallDisk(const QString& folder, const QString& size) : folder_(folder) {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
        mount.waitForFinished(10000);
        mounted_ = mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!mounted_)
            skipReason_ = QStringLiteral("cannot mount a tmpfs (needs root): ") +
                          QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk() {
        if (!mounted_) return;
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }

    // Writes a filler file until the file system refuses another byte.
    void fill() {
        QFile filler(fillerPath());
        filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {}
    }
    void freeSpace() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return folder_ + QStringLiteral("/filler"); }

    QString folder_;
    bool mounted_ = false;
    QString skipReason_;
};

}  // namespace test

}  // namespace dayvane
