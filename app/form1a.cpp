#include "app/form1a.h"

#include "app/startup.h"
#include "settings/catalogue_texts.h"

#include <QApplication>

TForm1a::TForm1a(const QString& dataDirOverride, SingleInstance& instance) {
    createTrayMenu();
    Timer1.setInterval(60000);
    Timer1.start();
    TrayIcon.setToolTip(ApplicationTitle);
    TrayIcon.setContextMenu(&TrayMenu);
    TrayIcon.show();
    connect(&instance, &SingleInstance::uninstallMessage, this, &TForm1a::EventMessage);
    CreateForm(dataDirOverride);
}

TForm1a::~TForm1a() { TrayIcon.hide(); }

void TForm1a::createTrayMenu() {
    MenuItem1 = TrayMenu.addAction(QString());
    TrayMenu.addSeparator();
    MenuItem2 = TrayMenu.addAction(QString());
    MenuItem3 = TrayMenu.addAction(QString());
    TrayMenu.addSeparator();
    MenuItem4 = TrayMenu.addAction(QString());
    MenuItem5 = TrayMenu.addAction(QString());
    connect(MenuItem5, &QAction::triggered, this, &TForm1a::MenuItem5Click);
}

void TForm1a::CreateForm(const QString& dataDirOverride) {
    settings_ = openSettingsStore(dataDirOverride);
    checkInterval_ = settings_->timeInterval();
    lastCheckTime_ = QDateTime::currentDateTime();
    mailboxList_ = settings_->mailboxNames();
    loadCatalogue();
    busy_ = false;
}

void TForm1a::loadCatalogue() {
    catalogue_.load(settings_->programFolder(), settings_->languageIndex());
    MenuItem1->setText(catalogue_.text(Texts::Menu::Item1));
    MenuItem2->setText(catalogue_.text(Texts::Menu::Item2));
    MenuItem3->setText(catalogue_.text(Texts::Menu::Item3));
    MenuItem4->setText(catalogue_.text(Texts::About::About));
    MenuItem5->setText(catalogue_.text(Texts::Buttons::Quit));
}

void TForm1a::requestTermination() {
    Timer1.stop();
    busy_ = false;
    // Ends every running event loop: open modal windows close as cancelled.
    QCoreApplication::exit(0);
}

void TForm1a::EventMessage(int wordParam) {
    if (wordParam == SingleInstance::UninstallWord) requestTermination();
}

void TForm1a::MenuItem5Click() { requestTermination(); }

void TForm1a::CloseQuery() {
    busy_ = false;
    Timer1.stop();
}
