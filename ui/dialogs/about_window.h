/*
 * Declares the About window: class constants for the product name, version, notice and the two
 * link targets; the labels and the OK button, which the constructor creates and places; and
 * private handlers for the two links and OK.
 */
#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/clickable_label.h"
#include "ui/dialogs/skinned_window.h"

// The About window. Created for each use, shown modally, released after it closes:
//     AboutWindow about(catalogue);
//     about.exec();
class AboutWindow : public SkinnedWindow {
    Q_OBJECT
public:
    explicit AboutWindow(const LanguageCatalogue& catalogue);

    static const QString ProductName;
    static const QString Version;
    static const QString Notice;
    static const QString HomePageUrl;
    static const QString SupportAddress;

    QLabel* const noticeLabel;
    QLabel* const versionLabel;
    QLabel* const homePageCaption;
    ClickableLabel* const homePageLink;
    QLabel* const supportCaption;
    ClickableLabel* const supportLink;
    ImageButton okButton;

private:
    void openHomePage();
    void writeToSupport();
    void closeWindow() { close(); }
};
