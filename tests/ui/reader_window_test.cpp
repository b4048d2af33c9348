/*
 * Drives the reader window as a user would: its starting controls, how its layout scales on
 * resize, and how listing, reading, deleting and cancelling behave against scripted POP3 servers,
 * a resolver that never answers and a real POP3 server. The fixture builds the window on shared
 * settings, catalogue and dialogs with a fixed clock. ModalAnswers supplies the replies to each
 * modal question and records its text. A network wait hook pumps the event loop during blocking
 * waits, so single-shot timers can cancel a pass that is still running.
 */
#include "ui/reader/reader_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <numeric>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "mail/network_wait_hook.h"
#include "support/dovecot_server.h"
#include "support/host_lookups.h"
#include "support/pinned_time_zone.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"
#include "window_driver.h"

namespace {

using namespace WindowDriver;

// Reads every column's current width in order, so the layout test can compare them as one list.
QList<int> columnWidths(const QTreeWidget* list) {
    QList<int> widths;
    for (int column = 0; column < list->columnCount(); ++column) widths << list->columnWidth(column);
    return widths;
}

class ReaderWindowTest : public ::testing::Test, protected WindowSurroundings {
protected:
    // The clock always returns the same moment, so anything the window dates from "now" is the
    // same on every run.
    ReaderWindow reader{settings, catalogue, [] { return QDateTime(QDate(2026, 3, 14), QTime(9, 0)); }, information,
                   confirmation};
};

TEST_F(ReaderWindowTest, StartsWithItsControlsColumnsAndCaptions) {
    EXPECT_EQ(reader.windowTitle(), "Pendrake");
    EXPECT_EQ(reader.size(), QSize(734, 461));
    EXPECT_TRUE(reader.windowFlags() & Qt::WindowStaysOnTopHint);
    const QTreeWidgetItem* header = reader.messageList->headerItem();
    QStringList captions;
    for (int column = 0; column < header->columnCount(); ++column) captions << header->text(column);
    EXPECT_EQ(captions, QStringList({"N", "MailBox", "Subject", "From", "Size", "Date", "Time"}));
    // Column 4 is the Size column, whose caption alone is checked for centring.
    EXPECT_EQ(header->textAlignment(4) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(reader.checkAllButton->text(), "Check all");
    EXPECT_EQ(reader.uncheckAllButton->text(), "Uncheck all");
    EXPECT_EQ(reader.deleteButton->text(), "Delete checked");
    EXPECT_EQ(reader.closeButton->text(), "Close");
    EXPECT_EQ(reader.checkAllButton->geometry(), QRect(8, 6, 120, 30));
    EXPECT_EQ(reader.statusLine->geometry().topLeft(), QPoint(16, 8));
    EXPECT_TRUE(reader.sessionLog->isReadOnly());
    EXPECT_FALSE(reader.windowIcon().isNull());
}

TEST_F(ReaderWindowTest, LayoutFollowsTheWindowsSize) {
    reader.show();
    QApplication::processEvents();
    // 136 is the log's height at the starting size, which the test returns to at the end.
    EXPECT_EQ(reader.sessionLog->height(), 136);
    const int numberColumn = reader.messageList->columnWidth(0);
    // frame is what the window frame adds around the client area, so subtracting its width below
    // sets the outer width exactly.
    const QSize frame = reader.frameGeometry().size() - reader.size();
    reader.resize(1101 - frame.width(), 700);  // an outer width of 1.5 times the first one, and taller
    QApplication::processEvents();
    // The close button sits 150 pixels in from the outer right edge, and the status line spans the
    // outer width less 50.
    EXPECT_EQ(reader.closeButton->x(), 1101 - 150);
    EXPECT_EQ(reader.statusLine->width(), 1101 - 50);
    // The scaled widths; what the number column (and the C locale's dates) take
    // beyond them comes off the subject, so the whole row stays in view.
    const auto expectScaled = [&](const QList<int>& scaled) {
        const QList<int> widths = columnWidths(reader.messageList);
        // The number column keeps its measured width rather than a scaled one, and the subject
        // must come out strictly narrower, so the number, date or time columns take more than
        // their scaled share.
        EXPECT_EQ(widths[0], numberColumn);
        EXPECT_EQ(widths[1], scaled[1]);
        EXPECT_EQ(widths[3], scaled[3]);
        EXPECT_EQ(widths[4], scaled[4]);
        EXPECT_GE(widths[5], scaled[5]);
        EXPECT_GE(widths[6], scaled[6]);
        EXPECT_LT(widths[2], scaled[2]);
        // Whatever the other columns take, the sum stays the scaled total: 1044 pixels at the
        // larger size, 704 at the starting one.
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), std::accumulate(scaled.begin(), scaled.end(), 0));
    };
    // Each width is 1.5 times the starting one: 100 becomes 150, 200 becomes 300, 160 becomes 240,
    // 60 becomes 90, and 80 becomes 120.
    expectScaled({24, 150, 300, 240, 90, 120, 120});
    // The reading pane grows with the window, as the list does.
    EXPECT_GT(reader.sessionLog->height(), 136 + 50);
    reader.resize(734 - frame.width(), 461);
    QApplication::processEvents();
    // Returning to the starting size gives back the starting widths and log height.
    expectScaled({24, 100, 200, 160, 60, 80, 80});
    EXPECT_EQ(reader.sessionLog->height(), 136);
}

TEST_F(ReaderWindowTest, ListingWithoutMailboxesSaysNoNewMessagesAndCloses) {
    reader.show();
    QApplication::processEvents();  // the start message runs the listing
    // With no mailboxes the listing finds nothing: the check and delete buttons stay hidden and
    // only Close remains.
    EXPECT_EQ(reader.statusLine->text(), "No new messages");
    EXPECT_FALSE(reader.checkAllButton->isVisible());
    EXPECT_FALSE(reader.deleteButton->isVisible());
    EXPECT_TRUE(reader.closeButton->isVisible());
    EXPECT_EQ(reader.state().mode, ReaderMode::Idle);
    {
        // No answers are supplied, matching the expectation that deleting with no rows asks
        // nothing.
        ModalAnswers answers({});
        reader.deleteChecked();  // nothing to delete, nothing asked
    }
    pressKey(reader.closeButton, Qt::Key_Escape);  // from whichever control has the focus
    EXPECT_FALSE(reader.isVisible());
    reader.show();
    // Escape also closes the window from the read-only log.
    pressKey(reader.sessionLog, Qt::Key_Escape);
    EXPECT_FALSE(reader.isVisible());
    reader.show();
    click(reader.closeButton);
    EXPECT_FALSE(reader.isVisible());
}

// Cancel while reading only clears the flag, and the cancelled delete pass
// still has to end: until a pass has ended, nothing new starts on the rows.
TEST_F(ReaderWindowTest, NothingNewStartsWhileACancelledPassStillEnds) {
    using Server = ScriptedPop3Server;
    // While the window blocks on the network the hook pumps events, so the 300 ms timers below run
    // in the middle of a pass.
    const NetworkWaitHook waitHook([] { QCoreApplication::processEvents(); });
    // The scripted login: a greeting, a refused CAPA, then USER and PASS accepted, which matches
    // loginCommands.
    const QList<Server::Step> login{Server::send("+OK ready\r\n"), Server::reply("-ERR\r\n"), Server::reply("+OK\r\n"),
                                    Server::reply("+OK\r\n")};
    const QStringList loginCommands{"CAPA", "USER anna", "PASS secret"};
    const QByteArray header = "From: anna@example.org\r\nMessage-ID: <1@x>\r\n";
    const auto pointHomeAt = [&](const Server& server) {
        IniFile& ini = settings.mailboxes();
        ini.writeString("Home", MailboxKeys::PopServer, "127.0.0.1");
        ini.writeInteger("Home", MailboxKeys::Port, server.port());
        ini.writeString("Home", MailboxKeys::Login, "anna");
        ini.writeString("Home", MailboxKeys::Password, "secret");
    };
    // The test relies on each of these replies arriving after its 300 ms timer has fired, so the
    // cancel lands while the pass waits.
    const auto slowReply = [](const QByteArray& bytes) { return Server::Step{1, 1000, bytes, false, false, {}}; };

    // The listing server reports one message and returns its header, so the window ends with
    // exactly one row to read and later delete.
    Server listing(login + QList{Server::reply("+OK 1 9\r\n"), Server::reply("+OK 1 9\r\n"),
                   Server::reply("+OK\r\n" + header + ".\r\n"), Server::reply("+OK\r\n")});
    pointHomeAt(listing);
    reader.show();
    QApplication::processEvents();
    ASSERT_EQ(reader.rows().size(), 1);

    Server reading(login + QList{slowReply("+OK\r\n" + header + "\r\nHello\r\n.\r\n"), Server::reply("+OK\r\n")});
    pointHomeAt(reading);
    reader.messageList->setCurrentItem(reader.messageList->topLevelItem(0));
    {
        ModalAnswers answers({Yes});
        // Runs while the read is still waiting: Cancel with Yes only clears the flag, and the
        // second read is ignored because the first has not ended.
        QTimer::singleShot(300, [&] {
            reader.closeOrCancel();   // Cancel, Yes
            reader.readSelectedMessage();  // the first read has not ended yet
        });
        reader.readSelectedMessage();
        // A single question shows the second readSelectedMessage neither asked nor started
        // anything.
        EXPECT_EQ(answers.shown, QStringList({"Are you sure you want to cancel reading?"}));
    }
    // One login, one RETR and a QUIT: the ignored read opened no second session, and the cancelled
    // read still ran to its end.
    EXPECT_EQ(reading.receivedWhenDone(), loginCommands + QStringList({"RETR 1", "QUIT"}));
    // The text still arrives, because the cancel did not cut the running read short.
    EXPECT_EQ(reader.sessionLog->toPlainText(), "Hello");

    // The deleting server answers only the TOP the pass sends before any deletion, and the cancel
    // arrives while the pass waits on that reply.
    Server deleting(login + QList{slowReply("+OK\r\n" + header + ".\r\n")});
    pointHomeAt(deleting);
    {
        ModalAnswers answers({Yes, Yes});
        QTimer::singleShot(300, [&] {
            // Inside the timer the first call counts as Cancel on the running pass; the second
            // comes while the cancelled pass is still ending and asks nothing.
            reader.deleteChecked();  // Cancel, Yes
            reader.deleteChecked();  // the cancelled pass has not ended yet
        });
        reader.deleteChecked();
        EXPECT_EQ(answers.shown, QStringList({"Are you sure you want to delete checked letters?",
                                              "Are you sure you want to cancel deleting?"}));
    }
    // No DELE was sent, so the message stays and the window keeps its one row.
    EXPECT_EQ(deleting.receivedWhenDone(), loginCommands + QStringList({"TOP 1 0"}));
    EXPECT_EQ(reader.rows().size(), 1);
    EXPECT_EQ(reader.state().mode, ReaderMode::Idle);
}

// Cancel while the listing still looks its server up ends the lookup at once,
// not at the connect time-out.
TEST_F(ReaderWindowTest, CancelWhileTheServerIsLookedUpEndsTheListingAtOnce) {
    const NetworkWaitHook waitHook([] { QCoreApplication::processEvents(); });
    // Host lookups are held with no answer, and the resolver counts how many began.
    const HangingResolver resolver;
    IniFile& ini = settings.mailboxes();
    ini.writeString("Home", MailboxKeys::PopServer, "pop.hanging.test");
    ini.writeInteger("Home", MailboxKeys::Port, 110);
    ini.writeString("Home", MailboxKeys::Login, "anna");
    ini.writeString("Home", MailboxKeys::Password, "secret");
    ModalAnswers answers({Yes});
    // Cancel comes after 300 ms; with Yes, the listing must end well under 3000 ms rather than
    // wait for the connect time-out.
    QTimer::singleShot(300, [&] { reader.closeOrCancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    reader.show();
    QApplication::processEvents();
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(reader.state().mode, ReaderMode::Idle);
    // Exactly one lookup began: the cancelled listing neither retried nor went on.
    EXPECT_EQ(resolver.lookupsBegun(), 1);
}

// The window over a real Dovecot: what the user sees and does.
class ReaderWindowOnDovecotTest : public ReaderWindowTest {
protected:
    // One server serves every test in the suite, and its three messages are delivered only once,
    // so a test that deletes leaves fewer for any later test here.
    static void SetUpTestSuite() {
        dovecot = new DovecotServer;
        dovecot->addUser("anna", "secret");
        dovecot->start();
        const char* messages[] = {
            "From: Anna Berg <anna@example.org>\r\nSubject: Lunch on Friday\r\n"
            "Date: Sat, 14 Mar 2026 08:50:00 +0000\r\nMessage-ID: <1@x>\r\n\r\nShall we?\r\n",
            "From: =?utf-8?B?SsO8cmdlbg==?= <juergen@example.org>\r\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
            "Date: Fri, 13 Mar 2026 17:15:02 +0100\r\nMessage-ID: <2@x>\r\n\r\nHallo Anna,\r\nbis bald.\r\n",
            "From: billing@example.com\r\nSubject: Your invoice\r\n"
            "Date: Thu, 12 Mar 2026 06:00:00 +0000\r\nMessage-ID: <3@x>\r\n\r\nPlease pay.\r\n",
        };
        for (const char* message : messages) dovecot->deliver("anna", message);
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }
    // Points Home at the suite's server before each test, because showing the window starts the
    // listing from these settings.
    void SetUp() override {
        IniFile& ini = settings.mailboxes();
        ini.writeString("Home", MailboxKeys::PopServer, dovecot->host());
        ini.writeString("Home", MailboxKeys::Login, "anna");
        ini.writeString("Home", MailboxKeys::Password, "secret");
    }
    QStringList column(int index) const {
        QStringList texts;
        for (int i = 0; i < reader.messageList->topLevelItemCount(); ++i) texts << reader.messageList->topLevelItem(i)->text(index);
        return texts;
    }
    // The user's double-click: its first click, then the double-click itself.
    void doubleClick(const QPoint& point) {
        QTest::mouseClick(reader.messageList->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(reader.messageList->viewport(), Qt::LeftButton, {}, point);
        QApplication::processEvents();
    }
    // Reads each row's check box in column 0, true when it is checked.
    QList<bool> checks() const {
        QList<bool> checked;
        for (int i = 0; i < reader.messageList->topLevelItemCount(); ++i)
            checked << (reader.messageList->topLevelItem(i)->checkState(0) == Qt::Checked);
        return checked;
    }

    // The time zone is pinned to UTC, so a message sent at 17:15:02 +0100 lists as 16:15:02.
    PinnedTimeZone utc{"UTC0"};
    static DovecotServer* dovecot;
};

DovecotServer* ReaderWindowOnDovecotTest::dovecot = nullptr;

TEST_F(ReaderWindowOnDovecotTest, ListsReadsAndDeletes) {
    bool closeRefused = false;
    QStringList asked;
    // Runs when the first listed row is inserted, while the listing is still going; the asked
    // guard keeps later rows from repeating it.
    const auto whileListing = QObject::connect(reader.messageList->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (!asked.isEmpty()) return;
        reader.close();
        // close() must be refused while reading, so the window is still visible at this point.
        closeRefused = reader.isVisible() && reader.state().reading;
        ModalAnswers answers({No});  // Cancel, then No: the listing goes on
        reader.closeOrCancel();
        asked = answers.shown;
    });
    reader.show();
    QApplication::processEvents();
    // Disconnected so later row changes, such as the renumbering after deleting, do not fire the
    // handler.
    QObject::disconnect(whileListing);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(asked, QStringList({"Are you sure you want to cancel reading?"}));
    EXPECT_EQ(column(2), QStringList({"Lunch on Friday", "Grüße", "Your invoice"}));
    EXPECT_EQ(column(3), QStringList({"Anna Berg", "Jürgen", "billing@example.com"}));
    EXPECT_EQ(column(6), QStringList({"08:50:00", "16:15:02", "06:00:00"}));
    // Every listed row starts checked.
    EXPECT_EQ(checks(), QList<bool>({true, true, true}));
    EXPECT_EQ(reader.statusLine->text(), "Total: 3 messages, 0 KB. Double click on the letter for reading");
    // The log names the mailbox three times for the three listed messages.
    EXPECT_EQ(reader.sessionLog->toPlainText().count("Home: "), 3);
    EXPECT_TRUE(reader.deleteButton->isVisible());
    EXPECT_EQ(reader.closeButton->text(), "Close");

    // A picture of the listing in the program's style, for a person to look at.
    if (const QString shots = qEnvironmentVariable("PENDRAKE_SCREENSHOTS"); !shots.isEmpty()) {
        QFile sheet(":/styles/Emerald Light Slate.qss");
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QApplication::processEvents();
        EXPECT_TRUE(reader.grab().save(shots + "/reader.png"));
        qApp->setStyleSheet(QString());
    }

    // Double-clicks the middle of the second row.
    doubleClick(reader.messageList->visualItemRect(reader.messageList->topLevelItem(1)).center());
    // The status line gives the server, the date and time in the pinned zone, and the sender's
    // address.
    EXPECT_EQ(reader.statusLine->text(), dovecot->host() + " 13 Mar 2026 16:15:02 juergen@example.org wrote:");
    EXPECT_EQ(reader.sessionLog->toPlainText(), "Hallo Anna,\nbis bald.");
    // Below the rows the double-click finds no row selected: it only empties the text.
    doubleClick(reader.messageList->viewport()->rect().bottomLeft() + QPoint(40, -5));
    EXPECT_TRUE(reader.sessionLog->toPlainText().isEmpty());
    // The status line keeps the text of the last message read.
    EXPECT_EQ(reader.statusLine->text(), dovecot->host() + " 13 Mar 2026 16:15:02 juergen@example.org wrote:");

    // Enter reads the selected row as a double-click does.
    reader.messageList->setCurrentItem(reader.messageList->topLevelItem(0));
    pressKey(reader.messageList, Qt::Key_Return);
    EXPECT_EQ(reader.sessionLog->toPlainText(), "Shall we?");

    reader.uncheckAll();
    EXPECT_EQ(checks(), QList<bool>({false, false, false}));
    reader.messageList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    reader.messageList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The user unchecks the second row once the first is being deleted: it stays.
    const auto whileDeleting = QObject::connect(reader.sessionLog, &QPlainTextEdit::textChanged, [&] {
        // Unchecks the second row as soon as the log reports deleting, so only the first row is
        // deleted.
        if (reader.sessionLog->toPlainText().contains("Deleting"))
            reader.messageList->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    });
    {
        // Yes answers the delete question and Ok dismisses the report of one deleted letter.
        ModalAnswers answers({Yes, Ok});
        reader.deleteChecked();
        EXPECT_EQ(answers.shown, QStringList({"Are you sure you want to delete checked letters?",
                                              "1 letter(s) have been succesfully deleted."}));
    }
    QObject::disconnect(whileDeleting);
    EXPECT_EQ(column(0), QStringList({"1", "2"}));  // renumbered as the server now numbers them
    EXPECT_EQ(column(2), QStringList({"Grüße", "Your invoice"}));
    // The row that was unchecked during the pass stays unchecked.
    EXPECT_EQ(checks(), QList<bool>({false, false}));
    EXPECT_EQ(reader.deleteButton->text(), "Delete checked");
    EXPECT_TRUE(reader.checkAllButton->isEnabled());
    // The server itself now holds two messages.
    EXPECT_EQ(dovecot->messageCount("anna"), 2);
}

}  // namespace
