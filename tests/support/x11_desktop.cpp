/*
 * Builds a headless X11 desktop for tests out of child processes: Xvfb, a session bus, a window
 * manager, then, by Tray, either trayer or the StatusNotifierItem watcher. Each step puts what the
 * next one needs into this process's environment (DISPLAY, DBUS_SESSION_BUS_ADDRESS), where
 * programs started later find it, so the order matters. Every process goes through start() into
 * processes_, and the destructor stops them in reverse order. The query methods run xprop and
 * xwininfo and read values out of their text output.
 */
#include "support/x11_desktop.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <stdexcept>

namespace {

constexpr int StartTimeoutMs = 15000;

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(("Test desktop: " + why).toStdString()); }

QString program(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    // A program missing from PATH fails with this message rather than with a start timeout.
    if (path.isEmpty()) fail(name + " is not installed (scripts/setup-machine installs it)");
    return path;
}

QString xprop(const QStringList& arguments) {
    QProcess process;
    process.start(program("xprop"), arguments);
    process.waitForFinished(5000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // For output such as "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x400007", the text after
    // the first "= " or ": " is returned. When neither appears, as for an unset property, the
    // result is empty.
    const qsizetype separator = output.indexOf(QRegularExpression(QStringLiteral("[=:] ")));
    return separator < 0 ? QString() : output.mid(separator + 2).trimmed();
}

}  // namespace

X11Desktop::X11Desktop(Tray tray) {
    startXServer();
    startSessionBus();
    startWindowManager();
    // This is a fixed 120 x 24 pixel strip at the top right.
    if (tray == Tray::XEmbed)
        start(program("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                                  "--height", "24", "--transparent", "false", "--tint", "0xd0d7e0"});
    if (tray == Tray::StatusNotifier) {
        watcher_ = &start(PENDRAKE_SNI_WATCHER, {});
        // The watcher prints "ready" only after it owns its name, so items can register from this
        // point on.
        if (!watcher_->waitForReadyRead(StartTimeoutMs) || !watcher_->readLine().startsWith("ready"))
            fail("the StatusNotifierItem watcher did not start");
    }
}

X11Desktop::~X11Desktop() {
    // Last started, first stopped: the X server goes after its clients.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        (*it)->terminate();
        // Each process gets 3 s after SIGTERM, then is killed and given another 3 s.
        if (!(*it)->waitForFinished(3000)) {
            (*it)->kill();
            (*it)->waitForFinished(3000);
        }
    }
}

QProcess& X11Desktop::start(const QString& path, const QStringList& arguments, bool keepErrors) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Only what is read may be kept: a full pipe would stop the program writing to it.
    if (!keepErrors) process->setStandardErrorFile(QProcess::nullDevice());
    process->start(path, arguments);
    if (!process->waitForStarted(StartTimeoutMs)) fail(path + " did not start");
    processes_.push_back(std::move(process));
    // The reference stays valid while the desktop lives, because processes_ owns the QProcess
    // through a pointer that does not move it.
    return *processes_.back();
}

void X11Desktop::startXServer() {
    // Xvfb picks a free display itself and names it on the descriptor given.
    QProcess& server = start(program("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!server.waitForReadyRead(StartTimeoutMs)) fail("Xvfb named no display");
    const QByteArray display = server.readLine().trimmed();
    // Programs started after this point use this server.
    qputenv("DISPLAY", ":" + display);
}

void X11Desktop::startSessionBus() {
    QProcess& bus = start(program("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForReadyRead(StartTimeoutMs)) fail("dbus-daemon gave no address");
    // Children started later, the watcher among them, inherit this bus address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
}

void X11Desktop::startWindowManager() {
    // openbox unless PENDRAKE_TEST_WM names another (icewm was tried that way too).
    const QString windowManager = qEnvironmentVariable("PENDRAKE_TEST_WM", QStringLiteral("openbox"));
    // --sm-disable stops openbox from looking for a session manager.
    const QStringList arguments = windowManager == QLatin1String("openbox") ? QStringList{"--sm-disable"} : QStringList{};
    // A busy machine may see a window manager give up on a display that is
    // just starting: it gets a second try.
    QString why;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QProcess& manager = start(program(windowManager), arguments, /*keepErrors=*/true);
        // Polls every 50 ms for up to StartTimeoutMs until the root window carries
        // _NET_SUPPORTING_WM_CHECK, which a window manager sets once it manages the screen. A
        // manager that exits ends the wait early.
        for (QDeadlineTimer deadline(StartTimeoutMs); !deadline.hasExpired(); QThread::msleep(50)) {
            if (rootProperty("_NET_SUPPORTING_WM_CHECK").startsWith("window id")) return;
            if (manager.state() == QProcess::NotRunning) break;
        }
        // The error output is kept for the failure message, so after the second attempt only that
        // attempt's errors are reported.
        why = QString::fromLocal8Bit(manager.readAllStandardError()).trimmed();
        manager.kill();
        manager.waitForFinished(3000);
    }
    fail(windowManager + " did not take the screen: " + why);
}

QStringList X11Desktop::registeredItems() {
    // Without a StatusNotifier tray there is no watcher, and so no items.
    if (!watcher_) return {};
    while (watcher_->canReadLine()) {
        const QString line = QString::fromUtf8(watcher_->readLine()).trimmed();
        // Items build up in items_ across calls, because each line can be read from the pipe only
        // once.
        if (line.startsWith("item ")) items_ << line.mid(5);
    }
    // A zero-timeout wait lets QProcess take in output that arrived meanwhile, ready for the next
    // call to read.
    watcher_->waitForReadyRead(0);
    return items_;
}

QString X11Desktop::rootProperty(const QString& name) { return xprop({"-root", name}); }

QString X11Desktop::windowProperty(unsigned long window, const QString& name) {
    return xprop({"-id", QString::number(window), name});
}

std::vector<unsigned long> X11Desktop::stackingOrder() {
    std::vector<unsigned long> windows;
    // "window id # 0x400007, 0x600003"
    const QString list = rootProperty("_NET_CLIENT_LIST_STACKING").remove(QStringLiteral("window id # "));
    for (const QString& id : list.split(u',', Qt::SkipEmptyParts)) windows.push_back(id.trimmed().toULong(nullptr, 16));
    return windows;
}

namespace {
QString windowInfo(unsigned long window) {
    QProcess process;
    process.start(program("xwininfo"), {"-id", QString::number(window)});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
}  // namespace

// xwininfo reports IsViewable only for a window that is mapped and whose ancestors are all mapped.
bool X11Desktop::viewable(unsigned long window) { return windowInfo(window).contains("Map State: IsViewable"); }

QPoint X11Desktop::screenPosition(unsigned long window) {
    const QString info = windowInfo(window);
    const auto value = [&](const char* name) {
        // Each field is a "Name:  value" line of xwininfo output. A missing field captures nothing
        // and gives 0.
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y")};
}
