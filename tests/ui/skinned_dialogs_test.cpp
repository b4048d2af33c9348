/*
 * Tests the skinned windows: the confirmation dialog's answer, the information dialog's captions
 * and message placement, each window's drag strip, dragging and re-centring, hover highlighting of
 * image buttons, the about window's texts and links, and the sizes of the skin pictures.
 * ModalAnswers answers each modal question in turn and records its text. The WindowDriver helpers
 * send keys, clicks and pointer events to chosen points in window coordinates.
 */
#include "support/temp_data_dir.h"
#include "tests/ui/window_driver.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/dialogs/skin.h"

#include <QDesktopServices>
#include <QImage>
#include <QUrl>

using namespace WindowDriver;

namespace {

// QDesktopServices calls open by name for each URL routed to this object, so it must be invokable;
// the URLs collect in opened in call order.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

// One question's case: the answers to give, whether ask should return true, and the value expected
// in the dialog's answer field (1 after Yes, 2 otherwise).
struct ConfirmationCase {
    const char* name;
    std::vector<Answer> answers;
    bool yes;
    int a;
};

TEST(ConfirmationDialog, AnswerIsYesOnlyAfterTheYesButton) {
    LanguageCatalogue catalogue;
    ConfirmationDialog confirmation(catalogue);
    // Enter must leave the dialog open; Escape then closes it with the same result as No.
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
    // The same dialog asks every case in turn, so each case also checks that a new question starts
    // fresh.
    for (const auto& c : cases) {
        ModalAnswers answers(c.answers);
        EXPECT_EQ(confirmation.ask("Delete?", nullptr), c.yes) << c.name;
        EXPECT_EQ(confirmation.answer, c.a) << c.name;
        EXPECT_EQ(answers.shown, QStringList{"Delete?"}) << c.name;
    }
}

TEST(ConfirmationDialog, SecondQuestionAfterYesStartsFromNo) {
    LanguageCatalogue catalogue;
    ConfirmationDialog confirmation(catalogue);
    ModalAnswers answers({Yes, Escape});
    // After Yes the answer field holds 1, yet Escape on the next question must give 2, so nothing
    // carries over from the first question.
    EXPECT_TRUE(confirmation.ask("First?", nullptr));
    EXPECT_FALSE(confirmation.ask("Second?", nullptr));
    EXPECT_EQ(confirmation.answer, 2);
    EXPECT_EQ(answers.shown, (QStringList{"First?", "Second?"}));
}

TEST(InformationDialog, ShowsCataloguedCaptionsAndClosesByOk) {
    TempDataDir dir;
    // Only the two Buttons keys are given; the title and the OK caption both come from them.
    dir.write("German.lng", "[Buttons]\nInformation=Hinweis\nok=Gut\n");
    LanguageCatalogue catalogue;
    catalogue.loadFile(dir.file("German.lng"));
    InformationDialog information(catalogue);
    EXPECT_EQ(information.titleLabel->text(), "Hinweis");
    EXPECT_EQ(information.okButton.caption->text(), "Gut");

    ModalAnswers answers({Ok});
    information.showMessage("Saved.", nullptr);
    EXPECT_EQ(answers.shown, QStringList{"Saved."});
    // Ok closes the dialog, so it is hidden once showMessage returns.
    EXPECT_FALSE(information.isVisible());
}

// Dark pixels in the given rows of the message label, as drawn.
bool inkInRows(QLabel* label, int first, int last) {
    // Pixels with a gray below 100 count as ink, read from the label as painted.
    const QImage image = label->grab().toImage();
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

TEST(InformationDialog, ShortMessageIsCentredAndTallOneCutOffAtTheBottom) {
    LanguageCatalogue catalogue;
    InformationDialog information(catalogue);
    information.messageLabel->setText("Saved.");
    // One short line leaves the top 15 rows empty and draws ink around rows 20 to 40, so it sits
    // in the vertical middle.
    EXPECT_FALSE(inkInRows(information.messageLabel, 0, 14));
    EXPECT_TRUE(inkInRows(information.messageLabel, 20, 40));

    // Six repeats are more text than the label can hold.
    information.messageLabel->setText(QString("A message far too long for the dialog. ").repeated(6));
    EXPECT_FALSE(inkInRows(information.messageLabel, 0, 1)) << "the first line is whole, at the top";
    EXPECT_TRUE(inkInRows(information.messageLabel, 2, 14));
    EXPECT_TRUE(inkInRows(information.messageLabel, 45, 59)) << "and the label is filled to its bottom";
}

struct StripCase {
    const char* window;
    QPoint point;
    bool drags;
};

TEST(SkinnedWindow, DragStripLiesAboveTheTitle) {
    LanguageCatalogue catalogue;
    InformationDialog information(catalogue);
    ConfirmationDialog confirmation(catalogue);
    AboutWindow about(catalogue);
    // Maps a case's window name to its window; any other name means the about window.
    const auto windowNamed = [&](const std::string& name) -> SkinnedWindow& {
        if (name == "InformationDialog") return information;
        if (name == "ConfirmationDialog") return confirmation;
        return about;
    };
    // The strip reaches row 37 in both dialogs and row 39 in the about window; row 38, row 40 and
    // a point far below such as (5, 120) are outside it.
    const StripCase cases[] = {
        {"InformationDialog", {10, 0}, true},     {"InformationDialog", {249, 37}, true},
        {"InformationDialog", {100, 38}, false},  {"ConfirmationDialog", {100, 37}, true},
        {"ConfirmationDialog", {100, 38}, false}, {"AboutWindow", {299, 39}, true},
        {"AboutWindow", {150, 40}, false},        {"AboutWindow", {5, 120}, false},
    };
    for (const auto& c : cases) {
        SkinnedWindow& window = windowNamed(c.window);
        window.show();
        // isDragStrip takes screen coordinates, so each point is mapped from the window.
        EXPECT_EQ(window.isDragStrip(window.mapToGlobal(c.point)), c.drags) << c.window << " at " << c.point.y();
    }
}

TEST(SkinnedWindow, DraggingByTheStripMovesTheWindowAndShowingCentresIt) {
    LanguageCatalogue catalogue;
    InformationDialog information(catalogue);
    information.show();
    // The position right after showing is the centred one.
    const QPoint centred = information.pos();

    // A press at row 38 is below the strip and moves nothing; the press at 37 moves the window by
    // the 30 and 20 pixels the pointer travels.
    for (int y : {38, 37}) {
        pointer(information, QEvent::MouseButtonPress, {100, y}, Qt::LeftButton);
        pointer(information, QEvent::MouseMove, {130, y + 20}, Qt::LeftButton);
        pointer(information, QEvent::MouseButtonRelease, {130, y + 20}, Qt::LeftButton);
    }
    EXPECT_EQ(information.pos(), centred + QPoint(30, 20)) << "only the press at 37 drags";

    information.hide();
    // Hiding and showing again puts the window back at the centred position, dropping the drag.
    information.show();
    EXPECT_EQ(information.pos(), centred);
}

TEST(SkinnedWindow, OneButtonShowsItsHoverPictureAtATime) {
    LanguageCatalogue catalogue;
    ConfirmationDialog confirmation(catalogue);
    confirmation.show();
    // The Yes and No highlight states, as a pair.
    const auto state = [&] {
        return std::pair(confirmation.yesButton.highlighted(), confirmation.noButton.highlighted());
    };
    EXPECT_EQ(state(), std::pair(false, false));

    moveTo(confirmation, {50, 160});  // Yes picture
    EXPECT_EQ(state(), std::pair(true, false));
    EXPECT_TRUE(confirmation.yesButton.hoverPicture->isVisibleTo(&confirmation));
    // The hovered button's caption takes the hover colour.
    EXPECT_EQ(confirmation.yesButton.caption->palette().color(QPalette::WindowText), ImageButton::HoverCaptionColour);

    // Moving straight from Yes to the No caption crosses no background, so highlighting No must
    // itself clear Yes and its caption colour.
    moveTo(confirmation, {150, 167});  // straight onto the No caption
    EXPECT_EQ(state(), std::pair(false, true));
    EXPECT_EQ(confirmation.yesButton.caption->palette().color(QPalette::WindowText), ImageButton::CaptionColour);

    moveTo(confirmation, {100, 100});  // the message label leaves the highlight alone
    EXPECT_EQ(state(), std::pair(false, true));

    moveTo(confirmation, {5, 190});  // the background resets it
    EXPECT_EQ(state(), std::pair(false, false));
}

TEST(AboutWindow, ShowsVersionAndOpensTheLinks) {
    TempDataDir dir;
    dir.write("Italiano.lng", "[About]\nVersion=Versione:\n");
    LanguageCatalogue catalogue;
    // Without a loaded file the default label is used; the loaded file replaces only the label and
    // keeps the number after it.
    EXPECT_EQ(AboutWindow(catalogue).versionLabel->text(), "Version: 2.0");
    catalogue.loadFile(dir.file("Italiano.lng"));
    AboutWindow about(catalogue);
    EXPECT_EQ(about.versionLabel->text(), "Versione: 2.0");
    EXPECT_EQ(about.titleLabel->text(), "Pendrake");
    EXPECT_EQ(about.homePageLink->toolTip(), "Visit to homepage");
    EXPECT_EQ(about.supportLink->toolTip(), "Send letter to support");

    UrlRecorder recorder;
    // Both schemes are routed to the recorder so the clicks open nothing outside the test, and
    // they are unset again right after.
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    about.show();
    click(about.homePageLink);
    click(about.supportLink);
    for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    // The support link is a mailto URL to the support address with a fixed subject.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(AboutWindow::HomePageUrl),
                                QUrl("mailto:" + AboutWindow::SupportAddress + "?subject=Pendrake support")}));

    // Clicking the OK caption, not just its picture, closes the window.
    click(about.okButton.caption);
    EXPECT_FALSE(about.isVisible());
}

TEST(SkinPictures, HaveTheirSizesAndVisiblyDifferentHoverPictures) {
    const std::pair<const char*, QSize> backgrounds[] = {
        {"dialog", {250, 200}}, {"window", {300, 250}}, {"options", {300, 306}}};
    for (const auto& [name, size] : backgrounds) {
        const QImage picture = Skin::picture(name).toImage();
        EXPECT_EQ(picture.size(), size) << name;
        // Having no alpha channel means each background covers its whole window.
        EXPECT_FALSE(picture.hasAlphaChannel()) << name << " covers its window";
    }
    const std::pair<const char*, QSize> pairs[] = {
        {"button", {100, 26}}, {"wide-button1", {124, 26}}, {"wide-button2", {124, 26}}};
    for (const auto& [name, size] : pairs) {
        const QImage a = Skin::picture(QString(name) + "-a").toImage();
        const QImage b = Skin::picture(QString(name) + "-b").toImage();
        EXPECT_EQ(a.size(), size) << name;
        EXPECT_EQ(b.size(), size) << name;
        // Each button's two pictures share one size but must differ, so the hover change can be
        // seen.
        EXPECT_NE(a, b) << name;
    }
    // The two wide buttons use different pictures.
    EXPECT_NE(Skin::picture("wide-button1-a").toImage(), Skin::picture("wide-button2-a").toImage());
    EXPECT_EQ(Skin::picture("close").size(), QSize(19, 19));
    EXPECT_EQ(Skin::picture("folder").size(), QSize(24, 24));
}

}  // namespace

#include "skinned_dialogs_test.moc"
