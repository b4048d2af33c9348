#pragma once

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/form4a.h"
#include "ui/dialogs/form4b.h"
#include "ui/dialogs/skinned_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The mailbox editor: adds, changes and deletes the sections of MailBox.ini.
// Created for each use, shown modally (which refreshes it), released after it closes:
//     TForm2a editor(settings, catalogue, information, confirmation);
//     editor.exec();
class TForm2a : public SkinnedWindow {
    Q_OBJECT
public:
    TForm2a(SettingsStore& settings, const LanguageCatalogue& catalogue, TForm4a& information,
            TForm4b& confirmation);

    QLabel* const BoxLabel;
    QComboBox* const MBox;
    QLabel* const Label1;
    QLineEdit* const Edit1;
    QLabel* const Label2;
    QLineEdit* const Edit2;
    QCheckBox* const CheckBox1;
    QLabel* const Label3;
    QLineEdit* const Edit3;
    QLabel* const Label4;
    QLineEdit* const Edit4;
    ImageButton Button1;
    ImageButton Button2;
    ImageButton Button3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Over this window's background the close button lights up (its pictures are alike).
    void WndImageMouseMove() override { ButtonMouseMove(Button3); }
    void ActivateForm() override;

private:
    void MailBoxChange();
    // Typed text that begins a stored name (letter case ignored) becomes the first such name.
    void completeName(const QString& typed);
    void CheckBox1Click() { Edit2->setText(QStringLiteral("995")); }
    void Button1Click();
    void Button2Click();
    void Button3Click() { close(); }

    // The first failed check of a save, as shown to the user; empty when all pass.
    QString saveRefusal(int port) const;
    void inform(const CatalogueText& text);

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    TForm4a& information_;
    TForm4b& confirmation_;
    bool erasing_ = false;  // the last key in the name field erased text: nothing to complete
};
