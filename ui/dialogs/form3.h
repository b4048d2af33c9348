/*
 * Declares an About window with class constants for the product name, version, notice and link
 * targets; the label pointers and the button filled in by the constructor; and private click
 * handlers, where the button's handler simply closes the window.
 */
#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/clickable_label.h"
#include "ui/dialogs/skinned_window.h"

// The About window. Created for each use, shown modally, released after it closes:
//     TForm3 about(catalogue);
//     about.exec();
class TForm3 : public SkinnedWindow {
    Q_OBJECT
public:
    explicit TForm3(const LanguageCatalogue& catalogue);

    static const QString ProductName;
    static const QString Version;
    static const QString Notice;
    static const QString HomePageUrl;
    static const QString SupportAddress;

    QLabel* const NoticeLabel;
    QLabel* const VersionLabel;
    QLabel* const HomePageLabel1;
    ClickableLabel* const HomePageLabel2;
    QLabel* const SupportLabel1;
    ClickableLabel* const SupportLabel2;
    ImageButton Button1;

private:
    void HomePageLabel2Click();
    void SupportLabel2Click();
    void Button1Click() { close(); }
};
