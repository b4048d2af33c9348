/*
 * Runs the tray. The constructor builds the menu and the icon, starts the minute timer, wires the
 * instance channel's signals and then opens the settings, the check pass and the shared dialogs.
 * Each check goes through checkMail. The pass's started callback sets checking_ and shows the busy
 * menu and tooltip, and checkMail undoes that afterwards and repaints the icon. Windows open
 * through showWhileBusy, whose busy flag disables the menu and makes every open* method return
 * early. The mailbox editor and the options window also stop the timer and reload what they may
 * have changed. Termination stops the timer, cancels network waits and ends the event loop.
 */
#include "app/tray_controller.h"

#include "app/balloon_text.h"
#include "app/desktop_notification.h"
#include "app/startup.h"
#include "app/tray_icon_look.h"
#include "app/tray_tooltip.h"
#include "app/tray_windows.h"
#include "settings/catalogue_texts.h"

#include <QApplication>
#include <QSoundEffect>
#include <QTextStream>
#include <QUrl>

namespace {
// One tick each 60000 ms; every tick reaches checkMail as a scheduled check.
constexpr int TimerPeriodMs = 60000;
// Applies both to Qt's balloon and to the desktop notification.
constexpr int BalloonTimeoutMs = 3000;
}  // namespace

TrayController::TrayController(const QString& dataDirOverride, SingleInstance& instance, const Clock& clock,
                               InternetConnection& internet)
    : clock_(clock), internet_(internet), notifier_(QDBusConnection::sessionBus()) {
    // The actions must exist before initialise, because loadCatalogue sets their texts through
    // these pointers.
    createTrayMenu();
    createTrayIcon();
    minuteTimer.setInterval(TimerPeriodMs);
    // The sender is the timer, not checkAction, so checkMail treats each tick as Scheduled.
    connect(&minuteTimer, &QTimer::timeout, this, [this] { checkMail(&minuteTimer); });
    minuteTimer.start();
    connect(&instance, &SingleInstance::uninstallMessage, this, &TrayController::onInstanceMessage);
    connect(&instance, &SingleInstance::requestReceived, this, &TrayController::onInstanceRequest);
    // A DataFolderError from openSettingsStoreForTray leaves the constructor unfinished and
    // reaches the caller.
    initialise(dataDirOverride);
}

// Hides the icon so it leaves the notification area when the controller goes.
TrayController::~TrayController() { trayIcon.hide(); }

void TrayController::createTrayIcon() {
    // Set before the activated handler below reads it to decide what a click means.
    trayKind_ = detectTrayKind(QDBusConnection::sessionBus());
    // Starts with the default state (NoMail, 0), which equals iconState_'s default, so updateIcon
    // repaints only after a check changes it.
    trayIcon.setIcon(trayIconFor(TrayIconState{}));
    trayIcon.setToolTip(ApplicationTitle);
    trayIcon.setContextMenu(&trayMenu);
    connect(&trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A StatusNotifierItem host knows no double-click: its click (Activate) is the one.
        if (reason == QSystemTrayIcon::DoubleClick ||
            (reason == QSystemTrayIcon::Trigger && trayKind_ == TrayKind::StatusNotifier))
            openReader();
    });
    connect(&trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayController::balloonClicked);
    connect(&notifier_, &DesktopNotifier::clicked, this, &TrayController::balloonClicked);
    // Without a notification area the program still checks on schedule; the
    // balloons then go to the desktop's notification service where it has one.
    if (trayKind_ == TrayKind::None)
        QTextStream(stderr) << "Pendrake: no system tray is available; mail is still checked on schedule\n";
    // Shown even with TrayKind::None; the timer and the balloons work either way.
    trayIcon.show();
}

void TrayController::createTrayMenu() {
    // The items start without text; loadCatalogue labels them in the chosen language, now and
    // again after the options change.
    checkAction = trayMenu.addAction(QString());
    trayMenu.addSeparator();
    mailboxesAction = trayMenu.addAction(QString());
    optionsAction = trayMenu.addAction(QString());
    trayMenu.addSeparator();
    aboutAction = trayMenu.addAction(QString());
    quitAction = trayMenu.addAction(QString());
    // Passing checkAction as the sender is what makes this check Manual.
    connect(checkAction, &QAction::triggered, this, [this] { checkMail(checkAction); });
    connect(mailboxesAction, &QAction::triggered, this, &TrayController::openMailboxEditor);
    connect(optionsAction, &QAction::triggered, this, &TrayController::openOptions);
    connect(aboutAction, &QAction::triggered, this, &TrayController::openAbout);
    // Quit is left out of updateMenu, so it stays usable while a window keeps the tray busy.
    connect(quitAction, &QAction::triggered, this, &TrayController::quit);
}

void TrayController::initialise(const QString& dataDirOverride) {
    settings_ = openSettingsStoreForTray(dataDirOverride);
    state_ = CheckState::atStartUp(*settings_, clock_);
    loadCatalogue();
    checkPass_ = std::make_unique<CheckPass>(*settings_, catalogue_, clock_, internet_);
    // Lets windows and the menu keep responding while the pass works.
    checkPass_->processMessages = [] { QCoreApplication::processEvents(); };
    // checking_ is set only here, so a pass that never starts leaves the menu, the tooltip and the
    // icon as they were.
    checkPass_->started = [this] {
        checking_ = true;
        updateMenu();
        updateToolTip(true);
    };
    // The tray starts not busy, whatever atStartUp left in the flag.
    state_.busy = false;
    // Made after loadCatalogue, so the dialogs are built with the loaded catalogue.
    informationDialog_ = std::make_unique<InformationDialog>(catalogue_);
    confirmationDialog_ = std::make_unique<ConfirmationDialog>(catalogue_);
}

void TrayController::loadCatalogue() {
    catalogue_.load(settings_->programFolder(), settings_->languageIndex());
    checkAction->setText(catalogue_.text(Texts::Menu::Item1));
    mailboxesAction->setText(catalogue_.text(Texts::Menu::Item2));
    optionsAction->setText(catalogue_.text(Texts::Menu::Item3));
    aboutAction->setText(catalogue_.text(Texts::About::About));
    quitAction->setText(catalogue_.text(Texts::Buttons::Quit));
}

void TrayController::checkMail(QObject* sender) {
    // A menu click or a CheckNow request passes checkAction and gives Manual; a timer tick passes
    // the timer and gives Scheduled.
    const CheckKind kind = sender == checkAction ? CheckKind::Manual : CheckKind::Scheduled;
    // A check asked for by hand must show something, also before any mailbox exists.
    if (kind == CheckKind::Manual && !state_.busy && state_.mailboxList.isEmpty()) {
        showBalloonText(catalogue_.text(Texts::Tray::NoMailbox), BalloonClick::MailboxEditor);
        return;
    }
    // run may return no balloon, for example when there is nothing to tell.
    const auto balloon = checkPass_->run(state_, kind);
    // Undoes what the started callback did; if the pass never started, checking_ is still false
    // and nothing is redrawn.
    if (checking_) {
        checking_ = false;
        updateMenu();
        updateToolTip(false);
        updateIcon();
    }
    if (balloon) showBalloon(*balloon);
}

void TrayController::showBalloon(const Balloon& balloon) {
    // Clicking a mail balloon opens the reader.
    showBalloonText(balloonShownText(balloon.text), BalloonClick::Reader);
    if (balloon.soundFile.isEmpty()) return;
    // The one effect is kept and reused; setSource switches it to this balloon's file each time.
    if (!sound_) sound_ = std::make_unique<QSoundEffect>();
    sound_->setSource(QUrl::fromLocalFile(balloon.soundFile));
    sound_->play();
}

void TrayController::showBalloonText(const QString& text, BalloonClick click) {
    // A later balloon replaces the earlier one's target, so a click follows the balloon shown
    // last.
    balloonClick_ = click;
    const QString clickLabel =
        catalogue_.text(click == BalloonClick::Reader ? Texts::Tray::OpenReader : Texts::Menu::Item2);
    // Only an X11 tray uses Qt's balloon; StatusNotifier and None both go to the desktop notifier.
    if (trayKind_ == TrayKind::XEmbed) {
        // One line per mailbox on screen; the text itself keeps its carriage returns.
        QString lines = text;
        // For example "Home: 2\rWork: 1" shows as two lines; the notifier gets the text with its
        // carriage returns unchanged.
        trayIcon.showMessage(ApplicationTitle, lines.replace(u'\r', u'\n'), QSystemTrayIcon::Information,
                             BalloonTimeoutMs);
    } else {
        notifier_.show(text, clickLabel, BalloonTimeoutMs);
    }
}

void TrayController::balloonClicked() {
    // After the click has been handled: the window opens modally.
    QTimer::singleShot(0, this, [this] {
        if (balloonClick_ == BalloonClick::MailboxEditor) openMailboxEditor();
        else openReader();
    });
}

void TrayController::updateMenu() {
    // Quit is not in the list and so is never disabled.
    for (QAction* action : {checkAction, mailboxesAction, optionsAction, aboutAction}) action->setEnabled(!state_.busy);
}

void TrayController::updateToolTip(bool checking) {
    // While checking, the tooltip is the title, a line break and the "Checking" text; otherwise it
    // is built from the last report.
    trayIcon.setToolTip(checking ? ApplicationTitle + u'\n' + catalogue_.text(Texts::Tray::Checking)
                                 : trayToolTip(checkPass_->lastReport(), catalogue_));
}

void TrayController::updateIcon() {
    const TrayIconState state = trayIconStateOf(checkPass_->lastReport());
    // Skips the repaint when the look is unchanged, for example when two checks in a row each find
    // 3 messages.
    if (state == iconState_) return;
    iconState_ = state;
    trayIcon.setIcon(trayIconFor(state));
}

void TrayController::showWhileBusy(void (*show)(TrayController&)) {
    // The flag is set before the window opens, so timer ticks and requests that run meanwhile see
    // a busy tray.
    state_.busy = true;
    updateMenu();
    // Blocks until the window closes, since each show function runs its window with exec.
    show(*this);
    state_.busy = false;
    updateMenu();
}

void TrayController::onInstanceRequest(InstanceRequest request) {
    if (state_.busy) {
        // The window that keeps the tray busy is what the user is after: bring it forward.
        if (QWidget* window = QApplication::activeModalWidget()) {
            window->raise();
            window->activateWindow();
        }
        return;
    }
    switch (request) {
    case InstanceRequest::ShowReader: return openReader();
    case InstanceRequest::ShowMailboxes: return openMailboxEditor();
    case InstanceRequest::ShowOptions: return openOptions();
    case InstanceRequest::ShowAbout: return openAbout();
    // Uses checkAction as the sender, so an instance request counts as a manual check.
    case InstanceRequest::CheckNow: return checkMail(checkAction);
    }
}

void TrayController::openMailboxEditor() {
    if (state_.busy) return;
    // No scheduled pass runs while mailboxes are being edited; restarting afterwards begins a full
    // minute from then.
    minuteTimer.stop();
    showWhileBusy(showMailboxEditor);
    // Picks up mailboxes the editor added or removed.
    state_.mailboxList = settings_->mailboxNames();
    minuteTimer.start();
}

void TrayController::openOptions() {
    if (state_.busy) return;
    minuteTimer.stop();
    showWhileBusy(showOptionsWindow);
    // Picks up the interval the user may have changed.
    state_.checkInterval = settings_->timeInterval();
    minuteTimer.start();
    loadCatalogue();
    updateToolTip(false);  // in the language just chosen
}

void TrayController::openAbout() {
    if (state_.busy) return;
    showWhileBusy(showAboutWindow);
}

void TrayController::openReader() {
    if (state_.busy) return;
    // A server on this machine needs no network: the reader opens for it without one.
    if (!internet_.connected() && !anyMailboxOnLoopback(*settings_, settings_->mailboxNames())) {
        showInformation(*this, catalogue_.text(Texts::Reader::Error5));
        return;
    }
    showWhileBusy(showReaderWindow);
}

void TrayController::requestTermination() {
    minuteTimer.stop();
    // Cleared so that nothing still open stays refused while the program ends.
    state_.busy = false;
    // A pass waiting on a server fails at once and unwinds, so the program never waits on it.
    networkWaitHook.cancelWaits();
    // Ends every running event loop: open modal windows close as cancelled.
    QCoreApplication::exit(0);
}

void TrayController::onInstanceMessage(int wordParam) {
    // Any other value, such as 1025, is ignored.
    if (wordParam == SingleInstance::UninstallWord) requestTermination();
}

void TrayController::quit() { requestTermination(); }

void TrayController::prepareToQuit() {
    // Called once the event loop has ended, so no tick can start another pass.
    state_.busy = false;
    minuteTimer.stop();
}
