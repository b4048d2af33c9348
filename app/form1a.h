#pragma once

#include "app/single_instance.h"
#include "settings/language_catalogue.h"
#include "settings/settings_store.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

// The hidden main window: tray icon, tray menu, the one-minute timer and the
// process-wide state of the tray controller. It is never shown; the instance
// channel stands for its window class and caption.
class TForm1a : public QObject {
    Q_OBJECT
public:
    TForm1a(const QString& dataDirOverride, SingleInstance& instance);
    ~TForm1a() override;

    SettingsStore& settings() { return *settings_; }
    LanguageCatalogue& catalogue() { return catalogue_; }
    bool busy() const { return busy_; }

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

private:
    void CreateForm(const QString& dataDirOverride);
    void createTrayMenu();
    // Loads the catalogue of the Language option and relabels the tray menu.
    void loadCatalogue();
    void requestTermination();

    std::unique_ptr<SettingsStore> settings_;
    LanguageCatalogue catalogue_;
    bool busy_ = false;
    int checkInterval_ = OptionKeys::TimeIntervalDefault;
    QDateTime lastCheckTime_;
    QStringList mailboxList_;
};
