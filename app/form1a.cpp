/*
 * Runs the tray program. It builds the tray menu, the icon and a one-minute timer, then CreateForm
 * opens the settings, the check state, the language catalogue and a CheckPass whose
 * processMessages keeps Qt's events flowing during a pass. The timer and the first menu item both
 * call TimerEvent, which tells a manual pass from a scheduled one by its sender. The other items
 * open windows through showWhileBusy, which holds state_.busy so no pass starts meanwhile, and
 * afterwards reload what the window may have changed. Quit and the uninstall message clear busy
 * and end the event loop.
 */
#include "app/form1a.h"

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

TForm1a::TForm1a(const QString& dataDirOverride, SingleInstance& instance, const Clock& clock,
                 InternetConnection& internet)
    : clock_(clock), internet_(internet) {
    // The menu must exist before CreateForm, because loadCatalogue sets the texts of MenuItem1 to
    // MenuItem5.
    createTrayMenu();
    createTrayIcon();
    Timer1.setInterval(TimerPeriodMs);
    connect(&Timer1, &QTimer::timeout, this, [this] { TimerEvent(&Timer1); });
    // The first timeout can only be handled once the event loop runs, after the constructor has
    // created checkPass_.
    Timer1.start();
    connect(&instance, &SingleInstance::uninstallMessage, this, &TForm1a::EventMessage);
    CreateForm(dataDirOverride);
}

TForm1a::~TForm1a() { TrayIcon.hide(); }

void TForm1a::createTrayIcon() {
    TrayIcon.setIcon(QIcon(QStringLiteral(":/icons/pendrake-32.png")));
    TrayIcon.setToolTip(ApplicationTitle);
    TrayIcon.setContextMenu(&TrayMenu);
    connect(&TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a double click opens the reader; a single click does nothing.
        if (reason == QSystemTrayIcon::DoubleClick) TrayIconDblClick();
    });
    // Without a notification area the program still checks on schedule; the
    // balloons then go to the desktop's notification service where it has one.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QTextStream(stderr) << "Pendrake: no system tray is available; mail is still checked on schedule\n";
    TrayIcon.show();
}

void TForm1a::createTrayMenu() {
    MenuItem1 = TrayMenu.addAction(QString());
    TrayMenu.addSeparator();
    MenuItem2 = TrayMenu.addAction(QString());
    MenuItem3 = TrayMenu.addAction(QString());
    TrayMenu.addSeparator();
    MenuItem4 = TrayMenu.addAction(QString());
    MenuItem5 = TrayMenu.addAction(QString());
    connect(MenuItem1, &QAction::triggered, this, [this] { TimerEvent(MenuItem1); });
    connect(MenuItem2, &QAction::triggered, this, &TForm1a::MenuItem2Click);
    connect(MenuItem3, &QAction::triggered, this, &TForm1a::MenuItem3Click);
    connect(MenuItem4, &QAction::triggered, this, &TForm1a::MenuItem4Click);
    connect(MenuItem5, &QAction::triggered, this, &TForm1a::MenuItem5Click);
}

void TForm1a::CreateForm(const QString& dataDirOverride) {
    settings_ = openSettingsStore(dataDirOverride);
    state_ = CheckState::atStartUp(*settings_, clock_);
    loadCatalogue();
    checkPass_ = std::make_unique<CheckPass>(*settings_, catalogue_, clock_, internet_);
    checkPass_->processMessages = [] { QCoreApplication::processEvents(); };
    state_.busy = false;
    Form4a = std::make_unique<InformationDialog>(catalogue_);
    Form4b = std::make_unique<ConfirmationDialog>(catalogue_);
}

void TForm1a::loadCatalogue() {
    catalogue_.load(settings_->programFolder(), settings_->languageIndex());
    MenuItem1->setText(catalogue_.text(Texts::Menu::Item1));
    MenuItem2->setText(catalogue_.text(Texts::Menu::Item2));
    MenuItem3->setText(catalogue_.text(Texts::Menu::Item3));
    MenuItem4->setText(catalogue_.text(Texts::About::About));
    MenuItem5->setText(catalogue_.text(Texts::Buttons::Quit));
}

void TForm1a::TimerEvent(QObject* sender) {
    // Only the first menu item starts a manual pass; the timer's own pointer makes the pass
    // scheduled.
    const auto balloon = checkPass_->run(state_, sender == MenuItem1 ? CheckKind::Manual : CheckKind::Scheduled);
    if (balloon) showBalloon(*balloon);
}

void TForm1a::showBalloon(const Balloon& balloon) {
    // The text is cut to 255 characters before either route shows it.
    const QString text = balloonShownText(balloon.text);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon.showMessage(QString(), text, QSystemTrayIcon::Information, BalloonTimeoutMs);
    else
        DesktopNotification::show(QDBusConnection::sessionBus(), text, BalloonTimeoutMs);
    if (balloon.soundFile.isEmpty()) return;
    // The sound effect is created on first use and reused for later balloons.
    if (!sound_) sound_ = std::make_unique<QSoundEffect>();
    sound_->setSource(QUrl::fromLocalFile(balloon.soundFile));
    sound_->play();
}

void TForm1a::showWhileBusy(void (*show)(TForm1a&)) {
    // While the window's event loop runs, timer ticks still arrive, but run() finds busy set and
    // returns nothing.
    state_.busy = true;
    show(*this);
    state_.busy = false;
}

void TForm1a::MenuItem2Click() {
    if (state_.busy) return;
    // Restarting the timer afterwards starts a fresh 60-second tick.
    Timer1.stop();
    showWhileBusy(showMailboxEditor);
    // The editor may add, rename or remove mailboxes, so the list is read again from the settings.
    state_.mailboxList = settings_->mailboxNames();
    Timer1.start();
}

void TForm1a::MenuItem3Click() {
    if (state_.busy) return;
    Timer1.stop();
    showWhileBusy(showOptionsWindow);
    state_.checkInterval = settings_->timeInterval();
    Timer1.start();
    // The options may change the language, so the menu texts are reloaded.
    loadCatalogue();
}

void TForm1a::MenuItem4Click() {
    if (state_.busy) return;
    showWhileBusy(showAboutWindow);
}

void TForm1a::TrayIconDblClick() {
    if (state_.busy) return;
    // Offline, a message is shown instead of the reader, and busy is never set.
    if (!internet_.connected()) {
        showInformation(*this, catalogue_.text(Texts::Reader::Error5));
        return;
    }
    showWhileBusy(showReaderWindow);
}

void TForm1a::requestTermination() {
    Timer1.stop();
    // A pass in progress sees busy cleared and stops its sessions before the event loop ends.
    state_.busy = false;
    // Ends every running event loop: open modal windows close as cancelled.
    QCoreApplication::exit(0);
}

void TForm1a::EventMessage(int wordParam) {
    // Any other word is ignored.
    if (wordParam == SingleInstance::UninstallWord) requestTermination();
}

void TForm1a::MenuItem5Click() { requestTermination(); }

void TForm1a::CloseQuery() {
    state_.busy = false;
    Timer1.stop();
}
