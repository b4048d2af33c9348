#include "app/tray_controller.h"

#include "app/desktop_notification.h"
#include "app/startup.h"
#include "app/tray_windows.h"
#include "settings/catalogue_texts.h"

#include <QApplication>
#include <QSoundEffect>
#include <QTextStream>
#include <QUrl>

namespace {
constexpr int TimerPeriodMs = 60000;
constexpr int BalloonTimeoutMs = 3000;
}  // namespace

TrayController::TrayController(const QString& dataDirOverride, SingleInstance& instance, const Clock& clock,
                               InternetConnection& internet)
    : clock_(clock), internet_(internet) {
    createTrayMenu();
    createTrayIcon();
    minuteTimer.setInterval(TimerPeriodMs);
    connect(&minuteTimer, &QTimer::timeout, this, [this] { checkMail(&minuteTimer); });
    minuteTimer.start();
    connect(&instance, &SingleInstance::uninstallMessage, this, &TrayController::onInstanceMessage);
    initialise(dataDirOverride);
}

TrayController::~TrayController() { trayIcon.hide(); }

void TrayController::createTrayIcon() {
    trayIcon.setIcon(QIcon(QStringLiteral(":/icons/pendrake-32.png")));
    trayIcon.setToolTip(ApplicationTitle);
    trayIcon.setContextMenu(&trayMenu);
    connect(&trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) openReader();
    });
    // Without a notification area the program still checks on schedule; the
    // balloons then go to the desktop's notification service where it has one.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QTextStream(stderr) << "Pendrake: no system tray is available; mail is still checked on schedule\n";
    trayIcon.show();
}

void TrayController::createTrayMenu() {
    checkAction = trayMenu.addAction(QString());
    trayMenu.addSeparator();
    mailboxesAction = trayMenu.addAction(QString());
    optionsAction = trayMenu.addAction(QString());
    trayMenu.addSeparator();
    aboutAction = trayMenu.addAction(QString());
    quitAction = trayMenu.addAction(QString());
    connect(checkAction, &QAction::triggered, this, [this] { checkMail(checkAction); });
    connect(mailboxesAction, &QAction::triggered, this, &TrayController::openMailboxEditor);
    connect(optionsAction, &QAction::triggered, this, &TrayController::openOptions);
    connect(aboutAction, &QAction::triggered, this, &TrayController::openAbout);
    connect(quitAction, &QAction::triggered, this, &TrayController::quit);
}

void TrayController::initialise(const QString& dataDirOverride) {
    settings_ = openSettingsStore(dataDirOverride);
    state_ = CheckState::atStartUp(*settings_, clock_);
    loadCatalogue();
    checkPass_ = std::make_unique<CheckPass>(*settings_, catalogue_, clock_, internet_);
    checkPass_->processMessages = [] { QCoreApplication::processEvents(); };
    state_.busy = false;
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
    const auto balloon = checkPass_->run(state_, sender == checkAction ? CheckKind::Manual : CheckKind::Scheduled);
    if (balloon) showBalloon(*balloon);
}

void TrayController::showBalloon(const Balloon& balloon) {
    const QString text = balloonShownText(balloon.text);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        trayIcon.showMessage(QString(), text, QSystemTrayIcon::Information, BalloonTimeoutMs);
    else
        DesktopNotification::show(QDBusConnection::sessionBus(), text, BalloonTimeoutMs);
    if (balloon.soundFile.isEmpty()) return;
    if (!sound_) sound_ = std::make_unique<QSoundEffect>();
    sound_->setSource(QUrl::fromLocalFile(balloon.soundFile));
    sound_->play();
}

void TrayController::showWhileBusy(void (*show)(TrayController&)) {
    state_.busy = true;
    show(*this);
    state_.busy = false;
}

void TrayController::openMailboxEditor() {
    if (state_.busy) return;
    minuteTimer.stop();
    showWhileBusy(showMailboxEditor);
    state_.mailboxList = settings_->mailboxNames();
    minuteTimer.start();
}

void TrayController::openOptions() {
    if (state_.busy) return;
    minuteTimer.stop();
    showWhileBusy(showOptionsWindow);
    state_.checkInterval = settings_->timeInterval();
    minuteTimer.start();
    loadCatalogue();
}

void TrayController::openAbout() {
    if (state_.busy) return;
    showWhileBusy(showAboutWindow);
}

void TrayController::openReader() {
    if (state_.busy) return;
    if (!internet_.connected()) {
        showInformation(*this, catalogue_.text(Texts::Reader::Error5));
        return;
    }
    showWhileBusy(showReaderWindow);
}

void TrayController::requestTermination() {
    minuteTimer.stop();
    state_.busy = false;
    // Ends every running event loop: open modal windows close as cancelled.
    QCoreApplication::exit(0);
}

void TrayController::onInstanceMessage(int wordParam) {
    if (wordParam == SingleInstance::UninstallWord) requestTermination();
}

void TrayController::quit() { requestTermination(); }

void TrayController::prepareToQuit() {
    state_.busy = false;
    minuteTimer.stop();
}
