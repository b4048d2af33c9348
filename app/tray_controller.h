#pragma once

#include "app/check_pass.h"
#include "app/clock.h"
#include "app/desktop_notification.h"
#include "app/internet_connection.h"
#include "app/single_instance.h"
#include "app/tray_icon_look.h"
#include "app/tray_kind.h"
#include "mail/network_wait_hook.h"
#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

class QSoundEffect;

// The hidden main window: tray icon, tray menu, the one-minute timer and the
// process-wide state of the tray controller. It is never shown; the instance
// channel stands for its window class and caption.
class TrayController : public QObject {
    Q_OBJECT
public:
    TrayController(const QString& dataDirOverride, SingleInstance& instance, const Clock& clock,
                   InternetConnection& internet);
    ~TrayController() override;

    SettingsStore& settings() { return *settings_; }
    LanguageCatalogue& catalogue() { return catalogue_; }
    const Clock& clock() const { return clock_; }
    const CheckState& state() const { return state_; }
    bool busy() const { return state_.busy; }
    // The Information and Confirmation dialogs, made once at start-up and shared by every window.
    InformationDialog& information() { return *informationDialog_; }
    ConfirmationDialog& confirmation() { return *confirmationDialog_; }

    // The check pass: a manual check when the sender is checkAction, a scheduled one otherwise.
    void checkMail(QObject* sender);
    void openMailboxEditor();
    void openOptions();
    void openAbout();
    void openReader();
    // The uninstall message with its word parameter; only 1026 ends the program.
    void onInstanceMessage(int wordParam);
    // A later start's request (or this start's own): opens that window or checks at once.
    // While the tray is busy the window in front is raised instead.
    void onInstanceRequest(InstanceRequest request);
    // A click on the balloon: the reader, or the mailbox editor when no mailbox is set up.
    void balloonClicked();
    TrayKind trayKind() const { return trayKind_; }
    void quit();
    void prepareToQuit();

    QSystemTrayIcon trayIcon;
    QMenu trayMenu;
    QAction* checkAction = nullptr;
    QAction* mailboxesAction = nullptr;
    QAction* optionsAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* quitAction = nullptr;
    QTimer minuteTimer;
    // Lets windows, ticks and the menu run while a pass waits on a server.
    NetworkWaitHook networkWaitHook{[] { QCoreApplication::processEvents(); }};

private:
    void initialise(const QString& dataDirOverride);
    void createTrayIcon();
    void createTrayMenu();
    // Loads the catalogue of the Language option and relabels the tray menu.
    void loadCatalogue();
    // What a click on the balloon opens.
    enum class BalloonClick { Reader, MailboxEditor };
    void showBalloon(const Balloon& balloon);
    void showBalloonText(const QString& text, BalloonClick click);
    // The menu items that the busy flag would refuse are disabled while it is set.
    void updateMenu();
    // "Checking mail..." while a pass runs; afterwards the last check and a line per mailbox.
    void updateToolTip(bool checking);
    // The look of the last check's result: no mail, mail with its count, or a warning.
    void updateIcon();
    // Opens a window from the tray with the busy flag set while it is open.
    void showWhileBusy(void (*show)(TrayController&));
    void requestTermination();

    const Clock& clock_;
    InternetConnection& internet_;
    std::unique_ptr<SettingsStore> settings_;
    LanguageCatalogue catalogue_;
    std::unique_ptr<CheckPass> checkPass_;
    CheckState state_;
    std::unique_ptr<QSoundEffect> sound_;  // made at the first sound, so a silent program never opens the audio device
    std::unique_ptr<InformationDialog> informationDialog_;
    std::unique_ptr<ConfirmationDialog> confirmationDialog_;
    TrayKind trayKind_ = TrayKind::None;
    DesktopNotifier notifier_;
    BalloonClick balloonClick_ = BalloonClick::Reader;
    bool checking_ = false;  // a pass is on the servers
    TrayIconState iconState_;
};
