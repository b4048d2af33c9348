/*
 * Drives the options window over a fresh data folder and a private XDG_CONFIG_HOME. The tests
 * check how Apply validates the interval, writes the options file in a fixed key order, creates or
 * removes the autostart entry, and quotes the program path for Exec. Options sets the variable in
 * its constructor and restores it in its destructor, so each test has its own autostart folder.
 * The window is built only by open(), so a test can seed files or load a catalogue before it
 * exists.
 */
#include "support/temp_data_dir.h"
#include "tests/ui/window_driver.h"
#include "settings/autostart_entry.h"
#include "ui/options/options_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

using namespace WindowDriver;

namespace {

const QString IntervalMessage = QString("Please input valid time interval") + u'\r' + "(1-120)";

// The options window over a fresh data folder, with the autostart folder of the test's own.
struct Options {
    TempDataDir dir;
    TempDataDir config;
    // Captured while the members are built, before the constructor body replaces the variable, so
    // the destructor can put the old value back.
    QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    SettingsStore settings{dir.path(), dir.path()};
    LanguageCatalogue catalogue;
    InformationDialog information{catalogue};
    std::unique_ptr<OptionsWindow> form;

    explicit Options(const QByteArray& optionsFile = QByteArray()) {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (!optionsFile.isEmpty()) dir.write("Kestrin.ini", optionsFile);
        catalogue.load(dir.path(), 0);
    }
    ~Options() { qputenv("XDG_CONFIG_HOME", savedConfigHome); }

    // Each call replaces any earlier window with a new one, which reads the settings and catalogue
    // as they are at that moment.
    OptionsWindow& open() {
        form = std::make_unique<OptionsWindow>(settings, catalogue, information);
        form->show();
        return *form;
    }

    QStringList apply(std::vector<Answer> answers) {
        ModalAnswers modal(std::move(answers));
        click(form->applyButton.caption);
        return modal.shown;
    }

    QString autostartFile() const { return config.file("autostart/Kestrin.desktop"); }
};

struct IntervalCase {
    QString typed;
    int stored;  // 0: refused
};

TEST(OptionsWindow, ApplyTakesIntervalsFrom1To120) {
    // "007" is accepted as 7, while the field keeps the typed zeros. An empty field is refused. A
    // refused value keeps the window open and writes no file; an accepted one closes it.
    const IntervalCase cases[] = {{"0", 0}, {"", 0}, {"121", 0}, {"1", 1}, {"120", 120}, {"007", 7}};
    for (const auto& c : cases) {
        Options options;
        OptionsWindow& form = options.open();
        form.intervalField->setText(c.typed);
        const bool accepted = c.stored != 0;
        EXPECT_EQ(options.apply({Ok}), QStringList{accepted ? "Options are saved!" : IntervalMessage})
            << c.typed.toStdString();
        EXPECT_EQ(form.isVisible(), !accepted);
        EXPECT_EQ(form.intervalField->text(), c.typed) << "the field stays as typed";
        EXPECT_EQ(QFile::exists(options.dir.file("Kestrin.ini")), accepted);
        if (accepted) EXPECT_EQ(options.settings.timeInterval(), c.stored);
    }
}

TEST(OptionsWindow, ApplyWritesTheSixOptionsInOrder) {
    Options options;
    options.open();
    EXPECT_EQ(options.apply({Ok}), QStringList{"Options are saved!"});
    // With nothing touched, Apply writes the defaults in this key order: interval 15, no sound
    // with an empty file, no autorun, language 0 and NewMessages 0.
    EXPECT_EQ(options.dir.read("Kestrin.ini"),
              "[Options]\nTimeInterval=15\nPlaySound=0\nSoundFile=\nAutoRun=0\nLanguage=0\nNewMessages=0\n");
}

// A language index outside the list shows no selection and is written back as -1. The sound file
// stays stored even though its field and browse button are disabled while sound is off.
TEST(OptionsWindow, UnknownLanguageShowsNoSelectionAndADisabledSoundFileIsKept) {
    Options options("[Options]\nTimeInterval=30\nPlaySound=0\nSoundFile=/sounds/ding.wav\nAutoRun=0\n"
                    "Language=9\nNewMessages=1\n");
    OptionsWindow& form = options.open();
    EXPECT_EQ(form.intervalField->text(), "30");
    EXPECT_EQ(form.languageBox->currentIndex(), -1);
    EXPECT_TRUE(form.newMessagesBox->isChecked());
    EXPECT_EQ(form.soundFileField->text(), "/sounds/ding.wav");
    EXPECT_FALSE(form.soundFileField->isEnabled());
    EXPECT_FALSE(form.browseButton.normalPicture->isEnabled());

    options.apply({Ok});
    EXPECT_EQ(options.dir.read("Kestrin.ini"), "[Options]\nTimeInterval=30\nPlaySound=0\n"
                                               "SoundFile=/sounds/ding.wav\nAutoRun=0\nLanguage=-1\nNewMessages=1\n");
}

// A click on a caption toggles its box. Unticking the sound box disables the file field again.
TEST(OptionsWindow, CaptionClickTogglesItsBoxAndThePlaySoundBoxEnablesTheFile) {
    Options options;
    OptionsWindow& form = options.open();
    click(form.soundLabel);
    EXPECT_TRUE(form.soundBox->isChecked());
    EXPECT_TRUE(form.soundFileField->isEnabled());
    EXPECT_TRUE(form.browseButton.normalPicture->isEnabled());
    click(form.newMessagesLabel);
    EXPECT_TRUE(form.newMessagesBox->isChecked());
    click(form.soundLabel);
    EXPECT_FALSE(form.soundFileField->isEnabled());
}

// Only new messages are those of the last hour or, with the box below ticked,
// those no earlier check saw; that box means nothing without the first.
TEST(OptionsWindow, OnlyNewMessagesAreThoseOfTheLastHourOrTheUnseenOnes) {
    struct Case {
        QByteArray stored;
        bool newMessages;
        bool unseen;
        int applied;
    };
    // Stored values: 0 is off, 1 is the last hour only, and 2 also takes unseen messages. Another
    // value such as 7 reads as 1 and is written back as 1.
    const Case cases[] = {{"0", false, false, 0}, {"1", true, false, 1}, {"2", true, true, 2}, {"7", true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.constData());
        Options options("[Options]\nNewMessages=" + c.stored + "\n");
        OptionsWindow& form = options.open();
        EXPECT_EQ(form.newMessagesBox->isChecked(), c.newMessages);
        EXPECT_EQ(form.unseenBox->isChecked(), c.unseen);
        EXPECT_EQ(form.unseenBox->isEnabled(), c.newMessages);
        EXPECT_EQ(form.unseenLabel->isEnabled(), c.newMessages);
        options.apply({Ok});
        // The default -1 would show that the key was not written at all.
        EXPECT_EQ(options.settings.options().readInteger("Options", "NewMessages", -1), c.applied);
    }

    Options options;
    OptionsWindow& form = options.open();
    // The unseen caption does nothing while the first box is off. Once both are ticked, unticking
    // the first makes Apply write 0, so the still-ticked unseen box counts for nothing.
    click(form.unseenLabel);
    EXPECT_FALSE(form.unseenBox->isChecked()) << "not while only new messages are off";
    click(form.newMessagesLabel);
    click(form.unseenLabel);
    EXPECT_TRUE(form.unseenBox->isChecked());
    click(form.newMessagesLabel);
    options.apply({Ok});
    EXPECT_EQ(options.settings.options().readInteger("Options", "NewMessages", -1), 0);
}

TEST(OptionsWindow, FolderButtonPicksAWaveFileAndCancelKeepsTheField) {
    Options options("[Options]\nPlaySound=1\nSoundFile=/sounds/old.wav\n");
    options.dir.write("ding.wav", "RIFF");
    OptionsWindow& form = options.open();
    // Builds a handler for the file dialog that ModalAnswers catches. It checks the *.wav filter,
    // then rejects for an empty name or selects and accepts the given file.
    const auto pick = [&](const QString& file) {
        return [file](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->nameFilters(), QStringList{"*.wav"});
            if (file.isEmpty()) return dialog->reject();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        };
    };
    // Cancelling first must keep the stored path. Choosing the seeded ding.wav then puts its full
    // path in the field.
    for (const auto& [chosen, shown] : {std::pair(QString(), QString("/sounds/old.wav")),
                                        std::pair(options.dir.file("ding.wav"), options.dir.file("ding.wav"))}) {
        ModalAnswers modal({pick(chosen)});
        click(form.browseButton.normalPicture);
        EXPECT_EQ(form.soundFileField->text(), shown);
    }
}

TEST(OptionsWindow, AutostartEntryFollowsTheBoxAtEveryApply) {
    Options options;
    options.config.write("autostart/Kestrin.desktop", "[Desktop Entry]\nExec=/old/place\n");
    // The first apply replaces the stale seeded entry. The first unticked apply removes the entry,
    // and the second shows that an apply with no entry present still leaves none.
    for (bool ticked : {true, false, false}) {
        OptionsWindow& form = options.open();
        form.autorunBox->setChecked(ticked);
        options.apply({Ok});
        ASSERT_EQ(QFile::exists(options.autostartFile()), ticked);
        if (ticked) {
            const QString entry = QString::fromUtf8(options.config.read("autostart/Kestrin.desktop"));
            // Exec must hold the running program's own path, here the test binary.
            EXPECT_TRUE(entry.contains("\nExec=" + QCoreApplication::applicationFilePath() + "\n")) << entry.toStdString();
            EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
        }
    }
}

TEST(OptionsWindow, ExecQuotesPathsThatNeedIt) {
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/pendrake", "/usr/bin/pendrake"},
        {"/opt/my apps/pendrake", "\"/opt/my apps/pendrake\""},
        {"/opt/100%/pendrake", "/opt/100%%/pendrake"},
        {"/opt/a$b\"c\\d/pendrake", "\"/opt/a\\\\$b\\\\\"c\\\\\\\\d/pendrake\""},
    };
    for (const auto& [program, exec] : cases) EXPECT_EQ(AutostartEntry::execValue(program), exec);
}

TEST(OptionsWindow, ReportComesFromTheCatalogueLoadedAtCreation) {
    Options options;
    QDir(options.dir.path()).mkpath("Languages");
    options.dir.write("Languages/German.lng", "[Options]\nReport1=Alt gespeichert\n");
    options.catalogue.load(options.dir.path(), 4);
    // Report1 is rewritten after the catalogue load but before open, so "Gespeichert!" in the
    // report shows the window takes its texts when it is built.
    options.dir.write("Languages/German.lng", "[Options]\nReport1=Gespeichert!\nTimeInterval=Intervall (min)\n");

    OptionsWindow& form = options.open();
    EXPECT_EQ(form.intervalLabel->text(), "Intervall (min)") << "the file is read again when the window opens";
    form.languageBox->setCurrentIndex(0);
    EXPECT_EQ(options.apply({Ok}), QStringList{"Gespeichert!"});
    EXPECT_EQ(options.settings.languageIndex(), 0);
}

TEST(OptionsWindow, RefusedWriteIsReportedAndLeavesTheAutostartEntryAlone) {
    Options options;
    OptionsWindow& form = options.open();
    form.autorunBox->setChecked(true);
    // With the data folder gone the options write fails. The autostart entry is then not created
    // and the window stays open.
    ASSERT_TRUE(QDir(options.dir.path()).removeRecursively());
    EXPECT_EQ(options.apply({Ok}), QStringList{"Unable to write to " + options.dir.file("Kestrin.ini")});
    EXPECT_FALSE(QFile::exists(options.autostartFile()));
    EXPECT_TRUE(form.isVisible());
}

TEST(OptionsWindow, CloseButtonInsideTheTopStripIsAClickAndEscClosesFromTheListOnly) {
    Options options;
    OptionsWindow& form = options.open();
    // The drag strip ends at x 265; at 266 the close button begins.
    EXPECT_TRUE(form.isDragStrip(form.mapToGlobal(QPoint(265, 25))));
    EXPECT_FALSE(form.isDragStrip(form.mapToGlobal(QPoint(266, 25))));
    // Escape from the interval field is ignored; from the language list it closes the window.
    pressKey(form.intervalField, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    pressKey(form.languageBox, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());

    options.open();
    // The point 275,29 is on the close button, so the reopened window closes without writing the
    // options file.
    clickAt(*options.form, {275, 29});
    EXPECT_FALSE(options.form->isVisible());
    EXPECT_FALSE(QFile::exists(options.dir.file("Kestrin.ini")));
}

}  // namespace
