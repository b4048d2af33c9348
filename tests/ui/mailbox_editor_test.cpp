/*
 * Exercises the mailbox editor through its widgets. Each test builds an Editor over a fresh data
 * folder, optionally seeded with a MailBox.ini, and fills the fields. It then clicks save or
 * delete with scripted dialog answers and compares the dialog texts shown and the stored result.
 * The keyring test uses the in-process secret service and locks it at its end, so it must stay the
 * last keyring test. The advanced test covers the password command and the sign-in method.
 */
#include "credentials/credential_error.h"
#include "settings/catalogue_texts.h"
#include "support/exception_message.h"
#include "support/secret_service.h"
#include "support/temp_data_dir.h"
#include "tests/ui/window_driver.h"
#include "ui/mailboxes/mailbox_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace WindowDriver;

namespace {

// The two lines of the message are joined by a carriage return, the line separator every
// multi-line dialog text here uses.
const QString PortMessage = QString("Please input valid port!") + u'\r' + "(20-65535)";

// A shown editor over a fresh data folder, with its two shared dialogs.
struct Editor {
    // Declared first, so the folder exists before settings takes its path and is removed only
    // after everything that uses it.
    TempDataDir dir;
    SettingsStore settings{dir.path(), dir.path()};
    LanguageCatalogue catalogue;
    InformationDialog information{catalogue};
    ConfirmationDialog confirmation{catalogue};
    // The form takes the settings, catalogue and both dialogs declared above it, so those must be
    // built first.
    MailboxEditor form{settings, catalogue, information, confirmation};

    // The file is written before show, so the editor's first load already sees it. An empty array
    // leaves the folder with no MailBox.ini at all.
    explicit Editor(const QByteArray& mailboxes = QByteArray()) {
        if (!mailboxes.isEmpty()) dir.write("MailBox.ini", mailboxes);
        form.show();
    }

    // Types the name first (it reloads the other fields), then the rest.
    void fill(const QString& name, const QString& server, const QString& port, const QString& login,
              const QString& password, bool ssl) {
        form.nameBox->setEditText(name);
        form.serverField->setText(server);
        form.portField->setText(port);
        form.loginField->setText(login);
        form.passwordField->setText(password);
        form.sslBox->setChecked(ssl);
    }

    // Returns the texts of every dialog the click opened, recorded by ModalAnswers, which supplies
    // the given answers in order. {Yes, Ok}, for example, covers a question followed by a report.
    QStringList save(std::vector<Answer> answers) {
        ModalAnswers modal(std::move(answers));
        // Clicks the caption of the picture button, where a user would press.
        click(form.saveButton.caption);
        return modal.shown;
    }

    QStringList remove(std::vector<Answer> answers) {
        ModalAnswers modal(std::move(answers));
        click(form.deleteButton.caption);
        return modal.shown;
    }

    // Six strings in field order, with the box shown as "SSL" or "-", so the whole form compares
    // as one list.
    QStringList fields() const {
        return {form.nameBox->currentText(), form.serverField->text(), form.portField->text(), form.loginField->text(),
                form.passwordField->text(), form.sslBox->isChecked() ? "SSL" : "-"};
    }
};

struct SaveCase {
    QString name, server, port, login, password;
    bool ssl;
    QString message;  // the only message shown
};

// Each case gets a new editor, so no case sees what an earlier one saved. The cases fix the order
// of checks: name, then server, port, login and password. A blank server or login counts as empty.
// The port must lie in 20–65535 after trimming: " 0995 " passes, while 19, 65536 and an
// overflowing number fail. Port 110 with SSL ticked is refused. IPv6 servers pass with or without
// brackets.
TEST(MailboxEditor, SaveChecksEachFieldInOrderAndWritesOnlyWhenAllPass) {
    const QString added = "New mailbox has been successfully added!";
    const SaveCase cases[] = {
        {"", "", "", "", "", false, "Please input mailbox name."},
        {"", "pop.example.org", "110", "me", "pw", false, "Please input mailbox name."},
        {"Work", "   ", "", "", "", false, "Please input pop-server."},
        {"Work", "pop.example.org", "", "", "", false, PortMessage},
        {"Work", "pop.example.org", "19", "me", "pw", false, PortMessage},
        {"Work", "pop.example.org", "65536", "me", "pw", false, PortMessage},
        {"Work", "pop.example.org", "99999999999", "me", "pw", false, PortMessage},
        {"Work", "pop.example.org", "110", " ", "pw", false, "Please input your login."},
        {"Work", "pop.example.org", "110", "me", "", false, "Please input your password."},
        {"Work", "pop.example.org", "110", "me", "pw", true, PortMessage},
        {"Work", "pop.example.org", "20", "me", "pw", false, added},
        {"Work", "pop.example.org", "65535", "me", "pw", false, added},
        {"Work", "pop.example.org", "995", "me", "pw", false, added},
        {"Work", "pop.example.org", " 0995 ", "me", "pw", true, added},
        {"Work", "2001:db8::25", "110", "me", "pw", false, added},
        {"Work", "[::1]", "995", "me", "pw", true, added},
    };
    for (const auto& c : cases) {
        Editor editor;
        editor.fill(c.name, c.server, c.port, c.login, c.password, c.ssl);
        // Exactly one dialog must appear. Name, server and port go into the failure message so the
        // failing case can be told apart.
        EXPECT_EQ(editor.save({Ok}), QStringList{c.message}) << (c.name + "/" + c.server + "/" + c.port).toStdString();
        // Nothing is stored unless the save reported success.
        EXPECT_EQ(editor.settings.mailboxNames(), c.message == added ? QStringList{"Work"} : QStringList())
            << c.port.toStdString();
        if (c.message == added) {
            // The server is stored as typed, which the IPv6 cases rely on.
            EXPECT_EQ(editor.settings.mailbox("Work", 0).popServer, c.server);
        }
    }
}

TEST(MailboxEditor, StoresTheNameAsTypedAndTheOtherFieldsTrimmed) {
    // The stored "Work" makes " Work " a second mailbox: the name keeps its spaces, while server,
    // login and password are trimmed. After the add, the fields show the first mailbox of the file
    // again.
    Editor editor("[Work]\nPopServer=old\nPort=110\nLogin=a\nPassword=b\nSSL=0\n");
    editor.fill(" Work ", "  pop.example.org ", "995", " me ", "  secret  ", true);
    EXPECT_EQ(editor.save({Ok}), QStringList{"New mailbox has been successfully added!"});
    EXPECT_EQ(editor.settings.mailboxNames(), (QStringList{"Work", " Work "}));
    const MailboxEntry stored = editor.settings.mailbox(" Work ", 0);
    EXPECT_EQ((QStringList{stored.popServer, QString::number(stored.port), stored.login, stored.password}),
              (QStringList{"pop.example.org", "995", "me", "secret"}));
    EXPECT_TRUE(stored.ssl);
    EXPECT_EQ(editor.fields(), (QStringList{"Work", "old", "110", "a", "b", "-"})) << "refreshed to the first";
}

// Names match without regard to letter case, so "work" targets the stored "Work" and the editor
// asks before overwriting. No leaves both the file bytes and the typed fields as they were. Yes
// keeps the stored name's original case.
TEST(MailboxEditor, ChangingAStoredMailboxAsksFirstAndNoWritesNothing) {
    const QByteArray stored = "[Work]\nPopServer=old\nPort=110\nLogin=me\nPassword=pw\nSSL=0\n";
    Editor editor(stored);
    editor.fill("work", "new.example.org", "110", "me", "pw", false);
    const QStringList typed = editor.fields();

    EXPECT_EQ(editor.save({No}), QStringList{"Are you sure you want to overwrite these parameters?"});
    // Raw bytes are compared, so the file must be untouched byte for byte.
    EXPECT_EQ(editor.dir.read("MailBox.ini"), stored);
    EXPECT_EQ(editor.fields(), typed);

    // Yes is followed by a second, reporting dialog that Ok answers.
    EXPECT_EQ(editor.save({Yes, Ok}), (QStringList{"Are you sure you want to overwrite these parameters?",
                                                   "Parameters for this mailbox have been changed!"}));
    EXPECT_EQ(editor.settings.mailboxNames(), QStringList{"Work"}) << "letter case makes no new mailbox";
    EXPECT_EQ(editor.settings.mailbox("Work", 0).popServer, "new.example.org");
}

// The pinned certificate key is dropped when the server, port or SSL setting
// changes, and, after a certificate was refused, by saving the mailbox as it
// is: that is how the user trusts the new one. The report says so.
TEST(MailboxEditor, SavingForgetsThePinnedCertificateWhenItNoLongerFits) {
    const QString changed = "Parameters for this mailbox have been changed!";
    // The second line appears only when the pin was dropped.
    const QString forgotten =
        changed + u'\r' + "The server's saved certificate was forgotten: the next connection trusts the one it shows.";
    const struct {
        const char* name;
        QByteArray refused;  // the refusal key as stored, if any
        QString server, port;
        bool ssl;
        QString report;
    } cases[] = {
        {"nothing changed", "", "pop.example.org", "1995", true, changed},
        {"another server", "", "mail.example.org", "1995", true, forgotten},
        {"another port", "", "pop.example.org", "2995", true, forgotten},
        {"SSL off", "", "pop.example.org", "1995", false, forgotten},
        {"unchanged after a refusal", "CertificateRefused=1\n", "pop.example.org", "1995", true, forgotten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The password differs from the stored one in every case, so even "nothing changed" is an
        // overwrite that asks first and reports a change.
        Editor editor("[Work]\nPopServer=pop.example.org\nPort=1995\nLogin=me\nPassword=pw\nSSL=1\n"
                      "CertificatePin=sha256//pinned=\n" + c.refused);
        editor.fill("Work", c.server, c.port, "me", "new password", c.ssl);
        // value(1) is the report after the question. QStringList::value gives an empty string when
        // fewer than two dialogs appeared, so that case fails the comparison instead of crashing.
        EXPECT_EQ(editor.save({Yes, Ok}).value(1), c.report);
        const MailboxEntry stored = editor.settings.mailbox("Work", 0);
        // The pin survives only when the plain report was shown.
        EXPECT_EQ(stored.certificatePin, c.report == changed ? "sha256//pinned=" : "");
        // The refusal flag is cleared by every save, including the one that keeps the pin.
        EXPECT_FALSE(stored.certificateRefused);
        EXPECT_EQ(stored.password, "new password");
    }
}

// Deleting needs a stored name. A name that is only typed gets "not found" with no question, and
// No keeps both mailboxes. Yes removes Work and loads the next one left.
TEST(MailboxEditor, DeleteAsksAndOnlyFindsStoredNames) {
    Editor editor("[Work]\nPopServer=w\nLogin=a\nPassword=b\n[Home]\nPopServer=h\nLogin=c\nPassword=d\n");
    editor.form.nameBox->setEditText("Typed only");
    EXPECT_EQ(editor.remove({Ok}), QStringList{"This mailbox not found!"});

    editor.form.nameBox->setEditText("Work");
    EXPECT_EQ(editor.remove({No}), QStringList{"Are you sure you want to delete this mailbox?"});
    EXPECT_EQ(editor.settings.mailboxNames(), (QStringList{"Work", "Home"}));

    EXPECT_EQ(editor.remove({Yes, Ok}),
              (QStringList{"Are you sure you want to delete this mailbox?", "This mail box has been deleted!"}));
    EXPECT_EQ(editor.settings.mailboxNames(), QStringList{"Home"});
    // Home has no Port or SSL line, so the fields show 110 and an unticked box.
    EXPECT_EQ(editor.fields(), (QStringList{"Home", "h", "110", "c", "d", "-"}));
}

// The name field completes inline from the stored names in file order and loads the completed
// mailbox. The completed tail stays selected, so the next key typed replaces it.
TEST(MailboxEditor, NameFieldCompletesStoredNamesAndLoadsThem) {
    Editor editor("[Work]\nPopServer=w\nPort=1995\nLogin=a\nPassword=b\nSSL=1\n"
                  "[Home]\nPopServer=h\nPort=110\nLogin=c\nPassword=d\nSSL=0\n"
                  "[Hobby]\nPopServer=x\n");
    // Hobby has only a server line but still counts as a stored name, so three names are listed.
    EXPECT_EQ(editor.form.nameBox->count(), 3);
    EXPECT_EQ(editor.fields(), (QStringList{"Work", "w", "1995", "a", "b", "SSL"}));

    QLineEdit* name = editor.form.nameBox->lineEdit();
    // Clearing first makes the keys below build the name from nothing.
    name->clear();
    QTest::keyClicks(name, "ho");
    EXPECT_EQ(editor.fields(), (QStringList{"Home", "h", "110", "c", "d", "-"})) << "the first match in file order";
    // "ho" matches Home before Hobby, and the completed "me" is left selected.
    EXPECT_EQ(name->selectedText(), "me");

    QTest::keyClick(name, Qt::Key_Backspace);
    // Backspace removes the selected completion and leaves "Ho". The other fields empty, while the
    // port falls back to 110.
    EXPECT_EQ(editor.fields(), (QStringList{"Ho", "", "110", "", "", "-"})) << "erasing completes nothing";

    QTest::keyClicks(name, "bX");
    // "Hob" completes to Hobby with "by" selected, and the "X" then replaces that selection.
    // "HobX" is not stored, so the fields stay empty.
    EXPECT_EQ(editor.fields(), (QStringList{"HobX", "", "110", "", "", "-"}));

    editor.form.nameBox->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself to load Work.
    emit editor.form.nameBox->activated(0);
    EXPECT_EQ(editor.fields(), (QStringList{"Work", "w", "1995", "a", "b", "SSL"})) << "the stored port, not 995";
}

// With no stored mailbox there is nothing to complete, so typing a name keeps the server already
// entered and the default port.
TEST(MailboxEditor, WithNoMailboxTypingANameLeavesTheOtherFieldsAlone) {
    Editor editor;
    editor.form.serverField->setText("pop.example.org");
    QTest::keyClicks(editor.form.nameBox->lineEdit(), "New");
    EXPECT_EQ(editor.fields(), (QStringList{"New", "pop.example.org", "110", "", "", "-"}));
}

// Letters, signs and spaces are dropped as they are typed. After each toggle of the SSL box,
// ticking or unticking, the test expects port 110 to read 995.
TEST(MailboxEditor, PortTakesDigitsAndTheSslBoxPuts995There) {
    Editor editor;
    editor.form.portField->clear();
    QTest::keyClicks(editor.form.portField, "1a2-5 ");
    EXPECT_EQ(editor.form.portField->text(), "125");
    QTest::keyClick(editor.form.portField, Qt::Key_Backspace);
    EXPECT_EQ(editor.form.portField->text(), "12");

    for (bool ticked : {true, false}) {
        editor.form.portField->setText("110");
        click(editor.form.sslBox);
        EXPECT_EQ(editor.form.sslBox->isChecked(), ticked);
        EXPECT_EQ(editor.form.portField->text(), "995");
    }
}

TEST(MailboxEditor, RefusedWriteIsReportedAndTheFieldsStay) {
    Editor editor;
    editor.fill("Work", "pop.example.org", "995", "me", "pw", true);
    // With the data folder gone the write fails. The report names the full file path, and every
    // typed field stays for another try.
    ASSERT_TRUE(QDir(editor.dir.path()).removeRecursively());
    EXPECT_EQ(editor.save({Ok}), QStringList{"Unable to write to " + editor.dir.file("MailBox.ini")});
    EXPECT_EQ(editor.fields(), (QStringList{"Work", "pop.example.org", "995", "me", "pw", "SSL"}));
}

// Escape in the port field and Return in the server field leave the form open. Escape from the
// password field closes it.
TEST(MailboxEditor, EscapeClosesFromTheTextFieldsButNotFromThePort) {
    Editor editor;
    pressKey(editor.form.portField, Qt::Key_Escape);
    pressKey(editor.form.serverField, Qt::Key_Return);
    EXPECT_TRUE(editor.form.isVisible());
    pressKey(editor.form.passwordField, Qt::Key_Escape);
    EXPECT_FALSE(editor.form.isVisible());
}

// Hovering a picture button highlights it. An empty point of the background lights the corner
// close button instead.
TEST(MailboxEditor, BackgroundLightsTheCloseButtonWhichClosesWithoutSaving) {
    Editor editor;
    moveTo(editor.form, editor.form.saveButton.normalPicture->geometry().center());
    EXPECT_TRUE(editor.form.saveButton.highlighted());
    moveTo(editor.form, {200, 50});
    EXPECT_FALSE(editor.form.saveButton.highlighted());
    EXPECT_TRUE(editor.form.cornerCloseButton.highlighted());

    editor.fill("Work", "pop.example.org", "995", "me", "pw", true);
    // The point 270,25 lies outside the drag strip, so the click there is a press on the close
    // corner. It closes the form without writing MailBox.ini.
    EXPECT_FALSE(editor.form.isDragStrip(editor.form.mapToGlobal(QPoint(270, 25))));
    clickAt(editor.form, {270, 25});
    EXPECT_FALSE(editor.form.isVisible());
    EXPECT_FALSE(QFile::exists(editor.dir.file("MailBox.ini")));
}

}  // namespace

namespace {

// Every file of a folder, read whole.
QByteArray everyFileIn(const QString& folder) {
    // Hidden files are read as well. A file that fails to open is skipped and adds nothing.
    QByteArray all;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile content(file.filePath());
        if (content.open(QIODevice::ReadOnly)) all += content.readAll();
    }
    return all;
}

// A password kept in the keyring never reaches a file; one kept in the file is
// offered the move, and moving it empties Password. This test locks the
// keyring at its end: keep it the last keyring test of the program.
TEST(MailboxEditorKeyring, KeepsPasswordsOutOfTheFileAndSaysWhenTheKeyringCannot) {
    // The secret service lives in this process, so locking it below affects every later keyring
    // use in the program.
    SecretService& service = SecretService::inThisProcess();
    Editor editor("[Old]\nPopServer=pop.example.org\nPort=110\nLogin=me\nPassword=file secret\nSSL=0\n");
    EventWait wait;
    // Reads the keyring directly, apart from the form, to check what the editor stored there.
    PasswordKeyring keyring(editor.catalogue, wait);
    EXPECT_EQ(editor.form.keyringBox->text(), "Move the password into the desktop keyring");

    // On a mailbox whose password is in the file, ticking the box makes the save ask to overwrite
    // and then report the move on a second line.
    editor.form.keyringBox->setChecked(true);
    EXPECT_EQ(editor.save({Yes, Ok}), (QStringList{"Are you sure you want to overwrite these parameters?",
                                                   "Parameters for this mailbox have been changed!\r"
                                                   "The password was moved into the desktop keyring."}));
    EXPECT_EQ(keyring.read("Old"), "file secret");
    // No file in the data folder may still hold the password after the move.
    EXPECT_FALSE(everyFileIn(editor.dir.path()).contains("file secret"));
    const MailboxEntry moved = editor.settings.mailbox("Old", 0);
    EXPECT_TRUE(moved.passwordInKeyring);
    EXPECT_TRUE(moved.password.isEmpty());
    // After the move, the box caption and the field's placeholder switch to the kept-in-keyring
    // wording.
    EXPECT_EQ(editor.form.keyringBox->text(), "Keep the password in the desktop keyring");
    EXPECT_EQ(editor.form.passwordField->placeholderText(), "kept in the desktop keyring");

    // Saved again with the field left empty: the keyring keeps its password.
    EXPECT_EQ(editor.save({Yes, Ok}).size(), 2);
    EXPECT_EQ(keyring.read("Old"), "file secret");

    editor.fill("New", "pop.example.org", "995", "me", "new secret", true);
    editor.form.keyringBox->setChecked(true);
    EXPECT_EQ(editor.save({Ok}), QStringList{"New mailbox has been successfully added!"});
    EXPECT_EQ(keyring.read("New"), "new secret");
    EXPECT_FALSE(everyFileIn(editor.dir.path()).contains("new secret"));
    // The new entry has an empty Password and gains PasswordStore=keyring after the SSL line.
    EXPECT_TRUE(editor.dir.read("MailBox.ini").contains("[New]\nPopServer=pop.example.org\nPort=995\nLogin=me\n"
                                                        "Password=\nSSL=1\nPasswordStore=keyring\n"));

    // The form shows the first stored mailbox again after the add, and that is Old here. Deleting
    // it removes its keyring password too, so reading Old afterwards throws CredentialError.
    EXPECT_EQ(editor.remove({Yes, Ok}), (QStringList{"Are you sure you want to delete this mailbox?",
                                                    "This mail box has been deleted!"}));
    EXPECT_EQ(messageOf<CredentialError>([&] { keyring.read("Old"); }),
              "The desktop keyring is not available: it is locked or holds no password for this mailbox");

    // A keyring that takes nothing: the save writes nothing at all.
    service.lock();
    // The file is read before the failed save, so the comparison proves that nothing was written,
    // not even the new section.
    const QByteArray before = editor.dir.read("MailBox.ini");
    editor.fill("Third", "pop.example.org", "995", "me", "third secret", true);
    editor.form.keyringBox->setChecked(true);
    EXPECT_EQ(editor.save({Ok}), QStringList{"The desktop keyring is not available\rNothing was saved."});
    EXPECT_EQ(editor.dir.read("MailBox.ini"), before);
}

TEST(MailboxEditorAdvanced, CommandAndSignInMethodUnderTheFold) {
    // A stored password command and Auth key open the advanced fold and disable the password and
    // keyring controls. Clearing the command and choosing the first sign-in entry removes both
    // keys. The file then reads exactly as if they had never been written.
    Editor editor("[Gmail]\nPopServer=pop.gmail.com\nPort=995\nLogin=me@gmail.com\nPassword=\nSSL=1\n"
                  "PasswordCommand=oama access me@gmail.com\nAuth=xoauth2\n");
    EXPECT_TRUE(editor.form.commandField->isVisible()) << "a mailbox with a command opens the fold";
    EXPECT_EQ(editor.form.signInBox->currentText(), "XOAUTH2");
    EXPECT_FALSE(editor.form.passwordField->isEnabled()) << "the command gives the token";
    EXPECT_FALSE(editor.form.keyringBox->isEnabled());

    editor.form.commandField->setText(R"(oama access "me@gmail.com)");
    // The unbalanced quote refuses the save with one dialog and no overwrite question.
    EXPECT_EQ(editor.save({Ok}), QStringList{"The password command is not valid"});
    editor.form.commandField->setText("mailctl access me@gmail.com");
    editor.form.signInBox->setCurrentIndex(editor.form.signInBox->findText("OAUTHBEARER"));
    EXPECT_EQ(editor.save({Yes, Ok}).size(), 2);
    const MailboxEntry saved = editor.settings.mailbox("Gmail", 0);
    // The sign-in method is stored in lower case, and the password stays empty while a command
    // supplies it.
    EXPECT_EQ((QStringList{saved.passwordCommand, saved.auth, saved.password}),
              (QStringList{"mailctl access me@gmail.com", "oauthbearer", ""}));

    // Back to a typed password and USER/PASS: the keys go, the file is as before them.
    editor.form.commandField->clear();
    editor.form.passwordField->setText("app password");
    editor.form.signInBox->setCurrentIndex(0);
    EXPECT_EQ(editor.save({Yes, Ok}).size(), 2);
    EXPECT_EQ(editor.dir.read("MailBox.ini"),
              "[Gmail]\nPopServer=pop.gmail.com\nPort=995\nLogin=me@gmail.com\nPassword=app password\nSSL=1\n");

    // Folding the advanced part hides the command field and brings the form back to 294 pixels
    // high.
    click(editor.form.advancedToggle);
    EXPECT_FALSE(editor.form.commandField->isVisible());
    EXPECT_EQ(editor.form.height(), 294);
}

}  // namespace
