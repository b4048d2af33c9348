#pragma once

#include "app/check_pass.h"
#include "app/clock.h"
#include "app/internet_connection.h"
#include "app/single_instance.h"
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
class TForm1a : public QObject {
    Q_OBJECT
public:
    TForm1a(const QString& dataDirOverride, SingleInstance& instance, const Clock& clock,
            InternetConnection& internet);
    ~TForm1a() override;

    SettingsStore& settings() { return *settings_; }
    LanguageCatalogue& catalogue() { return catalogue_; }
    const Clock& clock() const { return clock_; }
    const CheckState& state() const { return state_; }
    bool busy() const { return state_.busy; }
    // The Information and Confirmation dialogs, made once at start-up and shared by every window.
    InformationDialog& information() { return *Form4a; }
    ConfirmationDialog& confirmation() { return *Form4b; }

    // The check pass: a manual check when the sender is MenuItem1, a scheduled one otherwise.
    void TimerEvent(QObject* sender);
    void MenuItem2Click();
    void MenuItem3Click();
    void MenuItem4Click();
    void TrayIconDblClick();
    // The uninstall message with its word parameter; only 1026 ends the program.
    void EventMessage(int wordParam);
    void MenuItem5Click();
    void CloseQuery();

    QSystemTrayIcon TrayIcon;
    QMenu TrayMenu;
    QAction* MenuItem1 = nullptr;
    QAction* MenuItem2 = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* MenuItem4 = nullptr;
    QAction* MenuItem5 = nullptr;
    QTimer Timer1;
    // Lets windows, ticks and the menu run while a pass waits on a server.
    NetworkWaitHook IdAntiFreeze1{[] { QCoreApplication::processEvents(); }};

private:
    void CreateForm(const QString& dataDirOverride);
    void createTrayIcon();
    void createTrayMenu();
    // Loads the catalogue of the Language option and relabels the tray menu.
    void loadCatalogue();
    void showBalloon(const Balloon& balloon);
    // Opens a window from the tray with the busy flag set while it is open.
    void showWhileBusy(void (*show)(TForm1a&));
    void requestTermination();

    const Clock& clock_;
    InternetConnection& internet_;
    std::unique_ptr<SettingsStore> settings_;
    LanguageCatalogue catalogue_;
    std::unique_ptr<CheckPass> checkPass_;
    CheckState state_;
    std::unique_ptr<QSoundEffect> sound_;  // made at the first sound, so a silent program never opens the audio device
    std::unique_ptr<InformationDialog> Form4a;
    std::unique_ptr<ConfirmationDialog> Form4b;
};
