/*
 * Builds the About window: a fixed-size skinned window holding the product name, the version, a
 * notice, and two links that hand a web address and a mail address to the desktop. Every caption
 * is placed at fixed coordinates, and the translated parts come from the catalogue passed to the
 * constructor. The links are underlined blue labels that emit clicked, which the window connects
 * to its two open handlers, while the OK button closes the window.
 */
#include "ui/dialogs/about_window.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/skin.h"

#include <QDesktopServices>
#include <QUrl>

const QString AboutWindow::ProductName = QStringLiteral("Pendrake");
const QString AboutWindow::Version = QStringLiteral("2.0");
const QString AboutWindow::Notice = QStringLiteral("\u00A9 2026 The Pendrake developers");
const QString AboutWindow::HomePageUrl = QStringLiteral("https://pendrake.example.org");
const QString AboutWindow::SupportAddress = QStringLiteral("help@pendrake.example.org");

namespace {

// adjustSize sizes the label to its text, since a link is given only its top-left corner; the
// tooltip carries the translated explanation of the link.
ClickableLabel* link(QWidget* parent, const QString& text, const QString& tooltip, int left, int top) {
    auto* label = new ClickableLabel(text, parent);
    QFont font = Skin::msSansSerif(11);
    font.setUnderline(true);
    label->setFont(font);
    Skin::setTextColour(label, Qt::blue);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(tooltip);
    label->move(left, top);
    label->adjustSize();
    return label;
}

}  // namespace

// The labels are built in the initializer list with fixed positions inside a 300×250 client area;
// the version label joins the translated word and the version with a space.
AboutWindow::AboutWindow(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("About"), QSize(300, 250), QStringLiteral("window"), QPoint(80, 40)}),
      noticeLabel(Skin::fixedLabel(this, Notice, QRect(48, 88, 208, 14), Qt::AlignCenter)),
      versionLabel(Skin::fixedLabel(this, catalogue.text(Texts::About::Version) + u' ' + Version,
                                    QRect(112, 68, 80, 14), Qt::AlignCenter)),
      homePageCaption(Skin::rightAlignedLabel(this, catalogue.text(Texts::About::Homepage), 64, 144, 54)),
      homePageLink(link(this, HomePageUrl, catalogue.text(Texts::About::VisitToHomepage), 124, 144)),
      supportCaption(Skin::rightAlignedLabel(this, catalogue.text(Texts::About::Support), 76, 164, 41)),
      supportLink(link(this, SupportAddress, catalogue.text(Texts::About::SendLetter), 124, 164)),
      okButton(this, QStringLiteral("button"), QRect(100, 202, 100, 26), QRect(116, 208, 70, 14)) {
    // The base window's title label carries the product name, centred over the version label.
    titleLabel->setText(ProductName);
    titleLabel->setGeometry(80, 40, 146, 18);
    titleLabel->setAlignment(Qt::AlignCenter);
    // The button is registered with the base window before its caption and click handler are set.
    addButton(okButton);
    okButton.caption->setText(catalogue.text(Texts::Buttons::Ok));
    connect(&okButton, &ImageButton::clicked, this, &AboutWindow::closeWindow);
    connect(homePageLink, &ClickableLabel::clicked, this, &AboutWindow::openHomePage);
    connect(supportLink, &ClickableLabel::clicked, this, &AboutWindow::writeToSupport);
}

// The outcome of handing a link to the desktop is not reported: there is nothing the user could do about it.
void AboutWindow::openHomePage() { QDesktopServices::openUrl(QUrl(HomePageUrl)); }

// The mail link opens a new message to the support address with a fixed subject.
void AboutWindow::writeToSupport() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportAddress + QStringLiteral("?subject=Pendrake support")));
}
