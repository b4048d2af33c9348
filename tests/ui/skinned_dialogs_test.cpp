#include "support/temp_data_dir.h"
#include "tests/ui/window_driver.h"
#include "ui/dialogs/form3.h"
#include "ui/dialogs/form4a.h"
#include "ui/dialogs/form4b.h"
#include "ui/dialogs/skin.h"

#include <QDesktopServices>
#include <QImage>
#include <QUrl>

using namespace WindowDriver;

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

struct ConfirmationCase {
    const char* name;
    std::vector<Answer> answers;
    bool yes;
    int a;
};

TEST(ConfirmationDialog, AnswerIsYesOnlyAfterTheYesButton) {
    LanguageCatalogue catalogue;
    TForm4b confirmation(catalogue);
    const Answer enterThenEscape = [](QWidget* window) {
        pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(window->isVisible()) << "Enter must press nothing";
        pressKey(window, Qt::Key_Escape);
    };
    const ConfirmationCase cases[] = {
        {"Yes", {Yes}, true, 1},
        {"No", {No}, false, 2},
        {"Esc", {Escape}, false, 2},
        {"Enter, then Esc", {enterThenEscape}, false, 2},
    };
    for (const auto& c : cases) {
        ModalAnswers answers(c.answers);
        EXPECT_EQ(confirmation.Ask("Delete?"), c.yes) << c.name;
        EXPECT_EQ(confirmation.A, c.a) << c.name;
        EXPECT_EQ(answers.shown, QStringList{"Delete?"}) << c.name;
    }
}

TEST(ConfirmationDialog, SecondQuestionAfterYesStartsFromNo) {
    LanguageCatalogue catalogue;
    TForm4b confirmation(catalogue);
    ModalAnswers answers({Yes, Escape});
    EXPECT_TRUE(confirmation.Ask("First?"));
    EXPECT_FALSE(confirmation.Ask("Second?"));
    EXPECT_EQ(confirmation.A, 2);
    EXPECT_EQ(answers.shown, (QStringList{"First?", "Second?"}));
}

TEST(InformationDialog, ShowsCataloguedCaptionsAndClosesByOk) {
    TempDataDir dir;
    dir.write("German.lng", "[Buttons]\nInformation=Hinweis\nok=Gut\n");
    LanguageCatalogue catalogue;
    catalogue.loadFile(dir.file("German.lng"));
    TForm4a information(catalogue);
    EXPECT_EQ(information.ActionLabel->text(), "Hinweis");
    EXPECT_EQ(information.Button1.Label->text(), "Gut");

    ModalAnswers answers({Ok});
    information.ShowMessage("Saved.");
    EXPECT_EQ(answers.shown, QStringList{"Saved."});
    EXPECT_FALSE(information.isVisible());
}

// Dark pixels in the given rows of the message label, as drawn.
bool inkInRows(QLabel* label, int first, int last) {
    const QImage image = label->grab().toImage();
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

TEST(InformationDialog, ShortMessageIsCentredAndTallOneCutOffAtTheBottom) {
    LanguageCatalogue catalogue;
    TForm4a information(catalogue);
    information.InfoLabel->setText("Saved.");
    EXPECT_FALSE(inkInRows(information.InfoLabel, 0, 14));
    EXPECT_TRUE(inkInRows(information.InfoLabel, 20, 40));

    information.InfoLabel->setText(QString("A message far too long for the dialog. ").repeated(6));
    EXPECT_FALSE(inkInRows(information.InfoLabel, 0, 1)) << "the first line is whole, at the top";
    EXPECT_TRUE(inkInRows(information.InfoLabel, 2, 14));
    EXPECT_TRUE(inkInRows(information.InfoLabel, 45, 59)) << "and the label is filled to its bottom";
}

struct StripCase {
    const char* window;
    QPoint point;
    bool drags;
};

TEST(SkinnedWindow, DragStripLiesAboveTheTitle) {
    LanguageCatalogue catalogue;
    TForm4a information(catalogue);
    TForm4b confirmation(catalogue);
    TForm3 about(catalogue);
    const auto windowNamed = [&](const std::string& name) -> SkinnedWindow& {
        if (name == "TForm4a") return information;
        if (name == "TForm4b") return confirmation;
        return about;
    };
    const StripCase cases[] = {
        {"TForm4a", {10, 0}, true},     {"TForm4a", {249, 37}, true}, {"TForm4a", {100, 38}, false},
        {"TForm4b", {100, 37}, true},   {"TForm4b", {100, 38}, false}, {"TForm3", {299, 39}, true},
        {"TForm3", {150, 40}, false},   {"TForm3", {5, 120}, false},
    };
    for (const auto& c : cases) {
        SkinnedWindow& window = windowNamed(c.window);
        window.show();
        EXPECT_EQ(window.WMNCHitTest(window.mapToGlobal(c.point)), c.drags) << c.window << " at " << c.point.y();
    }
}

TEST(SkinnedWindow, DraggingByTheStripMovesTheWindowAndShowingCentresIt) {
    LanguageCatalogue catalogue;
    TForm4a information(catalogue);
    information.show();
    const QPoint centred = information.pos();

    for (int y : {38, 37}) {
        pointer(information, QEvent::MouseButtonPress, {100, y}, Qt::LeftButton);
        pointer(information, QEvent::MouseMove, {130, y + 20}, Qt::LeftButton);
        pointer(information, QEvent::MouseButtonRelease, {130, y + 20}, Qt::LeftButton);
    }
    EXPECT_EQ(information.pos(), centred + QPoint(30, 20)) << "only the press at 37 drags";

    information.hide();
    information.show();
    EXPECT_EQ(information.pos(), centred);
}

TEST(SkinnedWindow, OneButtonShowsItsHoverPictureAtATime) {
    LanguageCatalogue catalogue;
    TForm4b confirmation(catalogue);
    confirmation.show();
    const auto state = [&] {
        return std::pair(confirmation.Button1.highlighted(), confirmation.Button2.highlighted());
    };
    EXPECT_EQ(state(), std::pair(false, false));

    moveTo(confirmation, {50, 160});  // Yes picture
    EXPECT_EQ(state(), std::pair(true, false));
    EXPECT_TRUE(confirmation.Button1.B->isVisibleTo(&confirmation));
    EXPECT_EQ(confirmation.Button1.Label->palette().color(QPalette::WindowText), ImageButton::HoverCaptionColour);

    moveTo(confirmation, {150, 167});  // straight onto the No caption
    EXPECT_EQ(state(), std::pair(false, true));
    EXPECT_EQ(confirmation.Button1.Label->palette().color(QPalette::WindowText), ImageButton::CaptionColour);

    moveTo(confirmation, {100, 100});  // the message label leaves the highlight alone
    EXPECT_EQ(state(), std::pair(false, true));

    moveTo(confirmation, {5, 190});  // the background resets it
    EXPECT_EQ(state(), std::pair(false, false));
}

TEST(AboutWindow, ShowsVersionAndOpensTheLinks) {
    TempDataDir dir;
    dir.write("Italiano.lng", "[About]\nVersion=Versione:\n");
    LanguageCatalogue catalogue;
    EXPECT_EQ(TForm3(catalogue).VersionLabel->text(), "Version: 2.0");
    catalogue.loadFile(dir.file("Italiano.lng"));
    TForm3 about(catalogue);
    EXPECT_EQ(about.VersionLabel->text(), "Versione: 2.0");
    EXPECT_EQ(about.ActionLabel->text(), "Pendrake");
    EXPECT_EQ(about.HomePageLabel2->toolTip(), "Visit to homepage");
    EXPECT_EQ(about.SupportLabel2->toolTip(), "Send letter to support");

    UrlRecorder recorder;
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    about.show();
    click(about.HomePageLabel2);
    click(about.SupportLabel2);
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(TForm3::HomePageUrl),
                                            QUrl("mailto:" + TForm3::SupportAddress + "?subject=Pendrake support")}));

    click(about.Button1.Label);
    EXPECT_FALSE(about.isVisible());
}

TEST(SkinPictures, HaveTheirSizesAndVisiblyDifferentHoverPictures) {
    const std::pair<const char*, QSize> backgrounds[] = {
        {"dialog", {250, 200}}, {"window", {300, 250}}, {"options", {300, 280}}};
    for (const auto& [name, size] : backgrounds) {
        const QImage picture = Skin::picture(name).toImage();
        EXPECT_EQ(picture.size(), size) << name;
        EXPECT_FALSE(picture.hasAlphaChannel()) << name << " covers its window";
    }
    const std::pair<const char*, QSize> pairs[] = {
        {"button", {100, 26}}, {"wide-button1", {124, 26}}, {"wide-button2", {124, 26}}};
    for (const auto& [name, size] : pairs) {
        const QImage a = Skin::picture(QString(name) + "-a").toImage();
        const QImage b = Skin::picture(QString(name) + "-b").toImage();
        EXPECT_EQ(a.size(), size) << name;
        EXPECT_EQ(b.size(), size) << name;
        EXPECT_NE(a, b) << name;
    }
    EXPECT_NE(Skin::picture("wide-button1-a").toImage(), Skin::picture("wide-button2-a").toImage());
    EXPECT_EQ(Skin::picture("close").size(), QSize(19, 19));
    EXPECT_EQ(Skin::picture("folder").size(), QSize(24, 24));
}

}  // namespace

#include "skinned_dialogs_test.moc"
