#include "app/single_instance.h"
#include "support/temp_data_dir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Real Pendrake processes sharing one private socket folder (TMPDIR), so the
// tests never meet a Pendrake the user may be running.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", sockets_.path().toUtf8());
    }
    void TearDown() override {
        for (QProcess* process : started_) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        qputenv("TMPDIR", previousTmp_);
    }

    // `withDisplay` false: as from an uninstaller in a session without any display.
    QProcess* start(const QStringList& arguments, bool withDisplay = true) {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", sockets_.path());
        if (withDisplay) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
        }
        process->setProcessEnvironment(environment);
        process->start(PENDRAKE_BINARY, arguments + QStringList{"--data-dir", data_.path()});
        started_ << process;
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // Waits until a started instance answers on its channel.
    static bool waitUntilRunning() {
        for (QDeadlineTimer deadline(15000); !deadline.hasExpired(); QThread::msleep(50))
            if (SingleInstance::findRunning()) return true;
        return false;
    }

    TempDataDir sockets_;
    TempDataDir data_;
    QByteArray previousTmp_;
    QList<QProcess*> started_;
};

TEST_F(SingleInstanceTest, SecondStartSaysSoExitsAtOnceAndLeavesTheFirstRunning) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    QProcess* second = start({});
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()),
              "Pendrake is already running; open its windows with pendrake --show reader|mailboxes|options|about, "
              "or check mail with pendrake --check-now\n");
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(SingleInstance::findRunning());
}

TEST_F(SingleInstanceTest, UninstallSwitchMakesTheFirstQuit) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    QProcess* second = start({"  /u "});  // trimmed and upper-cased
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
}

TEST_F(SingleInstanceTest, SecondStartsWithoutADisplayStillExitOrSendTheUninstall) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    QProcess* plain = start({}, /*withDisplay=*/false);
    ASSERT_TRUE(plain->waitForFinished(5000));
    EXPECT_EQ(plain->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plain->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* uninstall = start({"/U"}, /*withDisplay=*/false);
    ASSERT_TRUE(uninstall->waitForFinished(5000));
    EXPECT_EQ(uninstall->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(uninstall->exitCode(), 0);
    EXPECT_TRUE(first->waitForFinished(10000));
}

TEST_F(SingleInstanceTest, UninstallWithOtherWordsOrAsSecondArgumentDoesNothing) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    SingleInstance::postUninstall(1025);
    SingleInstance::postUninstall(1027);
    QProcess* second = start({"--data-dir", data_.path(), "/U"});
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_FALSE(first->waitForFinished(1000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, RequestsReachTheRunningInstanceWhichStartsWhenNoneRuns) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy requests(&running, &SingleInstance::requestReceived);
    QSignalSpy uninstalls(&running, &SingleInstance::uninstallMessage);
    EXPECT_TRUE(SingleInstance::postRequest(InstanceRequest::ShowOptions));
    QProcess* second = start({"--check-now"});  // passes its request on and exits
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
    while (requests.size() < 2 && requests.wait(5000)) {}
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][0].value<InstanceRequest>(), InstanceRequest::ShowOptions);
    EXPECT_EQ(requests[1][0].value<InstanceRequest>(), InstanceRequest::CheckNow);
    EXPECT_TRUE(uninstalls.isEmpty());
}

// The request opens a window whose event loop runs while the sender hangs up.
TEST_F(SingleInstanceTest, ARequestThatOpensAWindowOutlivesItsConnection) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    int handled = 0;
    QObject::connect(&running, &SingleInstance::requestReceived, [&] {
        QEventLoop window;
        QTimer::singleShot(300, &window, &QEventLoop::quit);
        window.exec();
        ++handled;
    });
    EXPECT_TRUE(SingleInstance::postRequest(InstanceRequest::ShowAbout));
    for (QDeadlineTimer deadline(5000); handled == 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(handled, 1);
}

TEST_F(SingleInstanceTest, AWindowAskedForWithoutAnInstanceStartsOneAndAWrongOneIsAUsageError) {
    QProcess* first = start({"--show", "about"});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
    QProcess* wrong = start({"--show", "inbox"});
    ASSERT_TRUE(wrong->waitForFinished(5000));
    EXPECT_EQ(wrong->exitCode(), 2);
    EXPECT_TRUE(wrong->readAllStandardError().contains("--show needs one of"));
}

TEST_F(SingleInstanceTest, UninstallWithoutAnInstanceStartsNormally) {
    QProcess* first = start({"/U"});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceDoesNotBlockAStart) {
    // A bound socket whose owner is gone: it refuses connections but its file stays.
    const QByteArray path = (sockets_.path() + SingleInstance::serverName()).toUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_FALSE(SingleInstance::findRunning());

    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
