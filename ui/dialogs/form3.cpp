/*
 * Builds an About window from fixed constants and translated captions: a skinned window holding
 * the product name, the version, a notice, a homepage link and a support mail link. The
 * constructor lays every label out at fixed coordinates and wires the two links and the button.
 * Clicking a link hands its target to the desktop, and the button closes the window.
 */
#include "ui/dialogs/form3.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/skin.h"

#include <QDesktopServices>
#include <QUrl>

const QString TForm3::ProductName = QStringLiteral("Pendrake");
const QString TForm3::Version = QStringLiteral("2.0");
const QString TForm3::Notice = QStringLiteral("\u00A9 2026 The Pendrake developers");
const QString TForm3::HomePageUrl = QStringLiteral("https://pendrake.example.org");
const QString TForm3::SupportAddress = QStringLiteral("help@pendrake.example.org");

namespace {

// Links are underlined blue labels with a pointing cursor and a translated tooltip; adjustSize
// fits the label to its text, because only its top-left corner is given.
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

// The initializer list creates the labels in declaration order at fixed places in a 300×250 client
// area; the version reads as the translated word, a space, then the version.
TForm3::TForm3(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("About"), QSize(300, 250), QStringLiteral("window"), QPoint(80, 40)}),
      NoticeLabel(Skin::fixedLabel(this, Notice, QRect(48, 88, 208, 14), Qt::AlignCenter)),
      VersionLabel(Skin::fixedLabel(this, catalogue.text(Texts::About::Version) + u' ' + Version,
                                    QRect(112, 68, 80, 14), Qt::AlignCenter)),
      HomePageLabel1(Skin::rightAlignedLabel(this, catalogue.text(Texts::About::Homepage), 64, 144, 54)),
      HomePageLabel2(link(this, HomePageUrl, catalogue.text(Texts::About::VisitToHomepage), 124, 144)),
      SupportLabel1(Skin::rightAlignedLabel(this, catalogue.text(Texts::About::Support), 76, 164, 41)),
      SupportLabel2(link(this, SupportAddress, catalogue.text(Texts::About::SendLetter), 124, 164)),
      Button1(this, QStringLiteral("button"), QRect(100, 202, 100, 26), QRect(116, 208, 70, 14)) {
    // The base window's action label shows the product name, centred in its own rectangle.
    ActionLabel->setText(ProductName);
    ActionLabel->setGeometry(80, 40, 146, 18);
    ActionLabel->setAlignment(Qt::AlignCenter);
    // The button is registered with the base window, then given its translated caption and
    // connected to close the window.
    addButton(Button1);
    Button1.Label->setText(catalogue.text(Texts::Buttons::Ok));
    connect(&Button1, &ImageButton::clicked, this, &TForm3::Button1Click);
    connect(HomePageLabel2, &ClickableLabel::clicked, this, &TForm3::HomePageLabel2Click);
    connect(SupportLabel2, &ClickableLabel::clicked, this, &TForm3::SupportLabel2Click);
}

// The outcome of handing a link to the desktop is not reported: there is nothing the user could do about it.
void TForm3::HomePageLabel2Click() { QDesktopServices::openUrl(QUrl(HomePageUrl)); }

// Opens a new mail to the support address with a fixed subject line.
void TForm3::SupportLabel2Click() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportAddress + QStringLiteral("?subject=Pendrake support")));
}
