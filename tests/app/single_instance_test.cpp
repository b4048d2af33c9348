/*
 * Starts real program processes against a private runtime and temporary folder and checks that
 * only one instance runs. Later starts hand their request or uninstall switch to the running one
 * through SingleInstance's channel and exit. The fixture swaps TMPDIR and XDG_RUNTIME_DIR in this
 * process, so SingleInstance's static calls here and every child started through start() resolve
 * the same channel. After each test it kills all children and restores both variables. Some tests
 * make this process the listening instance, and ForeignListener forks a child that turns into the
 * nobody user to hold a channel path as someone else, which needs root.
 */
#include "app/single_instance.h"
#include "support/temp_data_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// User and group id given to the squatting process and to the fallback folder taken over by
// another user.
constexpr uid_t kNobody = 65534;

// A process of another user (nobody) listening on `path` and accepting every
// connection: a squatter on the instance channel.
class ForeignListener {
public:
    // The path is copied into a zero-filled sockaddr_un and cut one byte short of sun_path, so a
    // terminating zero always remains.
    explicit ForeignListener(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        // The child holds the socket until it is killed; the parent returns once a connect
        // succeeds.
        pid_ = fork();
        if (pid_ == 0) {
            // Bound as root (also in a folder nobody may enter), then listening as nobody.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // The group is dropped before the user, since after setuid the process could no longer
            // change its group. Any failing step ends the child with status 1, and the parent's
            // wait then just runs out.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chown(name.constData(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
                ::listen(fd, 16) != 0)
                _exit(1);
            // Accepts each connection and never reads from it, so clients reach a peer that never
            // answers.
            for (;;) ::accept(fd, nullptr, nullptr);
        }
        // Polls every 20 ms for up to 5 s, so the listener is in place before the test goes on.
        for (QDeadlineTimer deadline(5000); !deadline.hasExpired() && !accepts(address); QThread::msleep(20)) {
        }
    }
    // SIGKILL followed by waitpid reaps the child, so neither a zombie nor the listener outlives
    // the object.
    ~ForeignListener() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    static bool accepts(const sockaddr_un& address) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }
    pid_t pid_ = -1;
};

// Real Pendrake processes sharing one private runtime folder
// ($XDG_RUNTIME_DIR) and temporary folder, so the tests never meet a Pendrake
// the user may be running.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables are saved before being pointed at the fixture's folders; TearDown
        // restores them.
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) previous_[name] = qgetenv(name);
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void TearDown() override {
        // Every started process is killed, reaped and deleted, including those that already
        // exited.
        for (QProcess* process : started_) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        for (const auto& [name, value] : previous_.asKeyValueRange())
            value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
    }
    // As a session without $XDG_RUNTIME_DIR: the channel falls back to the temporary folder.
    void withoutRuntimeFolder() { qunsetenv("XDG_RUNTIME_DIR"); }
    // Uses this process's uid, which every child shares.
    QString fallbackFolder() const { return temporary_.path() + QStringLiteral("pendrake-%1").arg(getuid()); }

    // `withDisplay` false: as from an uninstaller in a session without any display.
    QProcess* start(const QStringList& arguments, bool withDisplay = true) {
        // Kept in started_ and deleted in TearDown.
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child gets exactly this process's current values; a variable unset here, as after
        // withoutRuntimeFolder, is removed from the child's environment too.
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            if (qEnvironmentVariableIsSet(name)) environment.insert(name, qEnvironmentVariable(name));
            else environment.remove(name);
        }
        if (withDisplay) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            // With all three removed, the child has no display and no platform hint.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
        }
        process->setProcessEnvironment(environment);
        process->start(PENDRAKE_BINARY, arguments + QStringList{"--data-dir", data_.path()});
        started_ << process;
        // Only the start is awaited; callers wait for the channel or the exit themselves.
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // Waits until a started instance answers on its channel.
    static bool waitUntilRunning() {
        // Polls every 50 ms for up to 15 s.
        for (QDeadlineTimer deadline(15000); !deadline.hasExpired(); QThread::msleep(50))
            if (SingleInstance::findRunning()) return true;
        return false;
    }

    TempDataDir runtime_;
    TempDataDir temporary_;
    TempDataDir data_;
    QMap<QByteArray, QByteArray> previous_;
    QList<QProcess*> started_;
};

TEST_F(SingleInstanceTest, SecondStartSaysSoExitsAtOnceAndLeavesTheFirstRunning) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    QProcess* second = start({});
    // The second start returns at once: it prints the hint and exits with 0 without becoming an
    // instance.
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
    // The first instance must quit by itself with a normal exit and code 0 before the second's
    // exit is checked.
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
}

TEST_F(SingleInstanceTest, SecondStartsWithoutADisplayStillExitOrSendTheUninstall) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    // With no display variables at all, the second start still finds the first and exits normally
    // instead of failing on a missing display.
    QProcess* plain = start({}, /*withDisplay=*/false);
    ASSERT_TRUE(plain->waitForFinished(5000));
    EXPECT_EQ(plain->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plain->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The uninstall switch reaches the first instance without a display as well.
    QProcess* uninstall = start({"/U"}, /*withDisplay=*/false);
    ASSERT_TRUE(uninstall->waitForFinished(5000));
    EXPECT_EQ(uninstall->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(uninstall->exitCode(), 0);
    EXPECT_TRUE(first->waitForFinished(10000));
}

TEST_F(SingleInstanceTest, UninstallWithOtherWordsOrAsSecondArgumentDoesNothing) {
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    // Neither of these two postUninstall values may make the first instance quit.
    SingleInstance::postUninstall(1025);
    SingleInstance::postUninstall(1027);
    // /U here comes after other arguments rather than alone, and must be ignored.
    QProcess* second = start({"--data-dir", data_.path(), "/U"});
    ASSERT_TRUE(second->waitForFinished(5000));
    // A full second with no exit is the evidence that the instance ignored all three.
    EXPECT_FALSE(first->waitForFinished(1000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, RequestsReachTheRunningInstanceWhichStartsWhenNoneRuns) {
    // This test process is the instance: it listens on the channel itself, so requests from here
    // and from child processes arrive as its signals.
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy requests(&running, &SingleInstance::requestReceived);
    QSignalSpy uninstalls(&running, &SingleInstance::uninstallMessage);
    EXPECT_TRUE(SingleInstance::postRequest(InstanceRequest::ShowOptions));
    QProcess* second = start({"--check-now"});  // passes its request on and exits
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
    // QSignalSpy::wait returns false on timeout, which ends the loop so that the size assertion
    // reports the shortfall.
    while (requests.size() < 2 && requests.wait(5000)) {}
    ASSERT_EQ(requests.size(), 2);
    // Requests arrive in sending order: the direct request first, then the child's --check-now.
    EXPECT_EQ(requests[0][0].value<InstanceRequest>(), InstanceRequest::ShowOptions);
    EXPECT_EQ(requests[1][0].value<InstanceRequest>(), InstanceRequest::CheckNow);
    // Neither request is an uninstall, so uninstallMessage must stay silent.
    EXPECT_TRUE(uninstalls.isEmpty());
}

// The request opens a window whose event loop runs while the sender hangs up.
TEST_F(SingleInstanceTest, ARequestThatOpensAWindowOutlivesItsConnection) {
    SingleInstance running;
    ASSERT_TRUE(running.listen());
    int handled = 0;
    // The handler spins a nested event loop for 300 ms, during which the sender has already
    // returned and closed its connection.
    QObject::connect(&running, &SingleInstance::requestReceived, [&] {
        QEventLoop window;
        QTimer::singleShot(300, &window, &QEventLoop::quit);
        window.exec();
        ++handled;
    });
    EXPECT_TRUE(SingleInstance::postRequest(InstanceRequest::ShowAbout));
    // Runs events in 20 ms slices for up to 5 s until the handler has finished once.
    for (QDeadlineTimer deadline(5000); handled == 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Exactly one: the hang-up during the nested loop must neither lose the request nor deliver it
    // twice.
    EXPECT_EQ(handled, 1);
}

TEST_F(SingleInstanceTest, AWindowAskedForWithoutAnInstanceStartsOneAndAWrongOneIsAUsageError) {
    // --show about with no instance running starts one, which stays running.
    QProcess* first = start({"--show", "about"});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
    QProcess* wrong = start({"--show", "inbox"});
    ASSERT_TRUE(wrong->waitForFinished(5000));
    // A window name outside the accepted ones is a usage error with exit code 2 and the usage text
    // on standard error.
    EXPECT_EQ(wrong->exitCode(), 2);
    EXPECT_TRUE(wrong->readAllStandardError().contains("--show needs one of"));
}

TEST_F(SingleInstanceTest, UninstallWithoutAnInstanceStartsNormally) {
    // /U with nothing running to uninstall is ignored and the program starts as a plain start
    // would.
    QProcess* first = start({"/U"});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceDoesNotBlockAStart) {
    // A bound socket whose owner is gone: it refuses connections but its file stays.
    const QByteArray path = QFile::encodeName(SingleInstance::serverName());
    ASSERT_TRUE(path.startsWith(QFile::encodeName(runtime_.path())));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less keeps at least one zero byte of the zero-filled address after the path.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), path.size());
    // Binding without listening leaves the socket file behind; once closed, connects to it are
    // refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // A refused connection does not count as a running instance.
    ASSERT_FALSE(SingleInstance::findRunning());

    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Another user's process on the channel is no running instance: the start
// goes on, and later starts find the real one.
TEST_F(SingleInstanceTest, ListenerOfAnotherUserIsNoInstance) {
    // The squatter accepts connections on the exact channel path, yet findRunning reports no
    // instance.
    const ForeignListener squatter(SingleInstance::serverName());
    ASSERT_FALSE(SingleInstance::findRunning());
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    // The second start finds the real first instance and exits, and the first keeps running.
    QProcess* second = start({});
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Without $XDG_RUNTIME_DIR the channel lives in a private folder of the user's
// own in the temporary folder; one that someone else made there is refused.
TEST_F(SingleInstanceTest, FallbackFolderIsPrivateAndNeverAnotherUsers) {
    withoutRuntimeFolder();
    QProcess* first = start({});
    ASSERT_TRUE(waitUntilRunning());
    // With XDG_RUNTIME_DIR unset, the channel lies in the fallback folder under the temporary
    // folder.
    EXPECT_EQ(QFileInfo(SingleInstance::serverName()).absolutePath(), fallbackFolder());
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // No group or other permission bit may be set on the fallback folder.
    EXPECT_FALSE(QFileInfo(fallbackFolder()).permissions() & othersMay);
    // /U makes the first instance quit so that its folder can be replaced below.
    QProcess* second = start({"/U"});
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(second->waitForFinished(5000));

    // Another user got there first and listens inside: Pendrake starts all the same.
    ASSERT_TRUE(QDir(fallbackFolder()).removeRecursively());
    // The folder is recreated and handed to nobody, with a squatter listening at the channel's
    // usual name for this uid.
    ASSERT_TRUE(QDir().mkdir(fallbackFolder()));
    ASSERT_EQ(::chown(QFile::encodeName(fallbackFolder()).constData(), kNobody, kNobody), 0);
    const ForeignListener squatter(fallbackFolder() + QStringLiteral("/pendrake-instance-%1").arg(getuid()));
    // With the fallback folder owned by another user, serverName gives an empty name.
    EXPECT_TRUE(SingleInstance::serverName().isEmpty());
    QProcess* refused = start({});
    // Standard error is read, since the refusal is reported there.
    refused->setReadChannel(QProcess::StandardError);
    QByteArray errors;
    // Collects error output in 100 ms waits until the phrase appears or 10 s pass.
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && !errors.contains("no private folder");)
        if (refused->waitForReadyRead(100)) errors += refused->readAll();
    EXPECT_TRUE(errors.contains("Pendrake: no private folder for the instance channel")) << errors.constData();
    // Still running after a second shows that the refused channel does not stop the program from
    // starting.
    EXPECT_FALSE(refused->waitForFinished(1000)) << "it runs instead of taking the squatter for itself";
}

}  // namespace
