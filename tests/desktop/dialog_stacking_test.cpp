// The Information and Confirmation dialogs belong to the window that opens
// them: the window manager (openbox) stacks them above it, also above the
// reader, which is top-most while it is active, and they sit centred on it.
#include "desktop/desktop_driver.h"
#include "desktop/listed_mailbox.h"
#include "mail/network_wait_hook.h"
#include "support/temp_data_dir.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"
#include "ui/reader/reader_window.h"
#include "ui/window_driver.h"

#include <QTreeWidget>

namespace {

using namespace DesktopDriver;

// What the window manager shows while a dialog is open, recorded for the test to assert on.
struct Seen {
    QString message;
    bool above = false;
    bool transientForOwner = false;
    bool centred = false;
    bool ownerTopMost = false;
};

// Opens a dialog by `open`, looks at it once openbox has mapped it, and closes it.
Seen openedFrom(QWidget& owner, const std::function<void()>& open) {
    Seen seen;
    const QPointer<QTimer> poll = whenModalIsMapped([&](QWidget* dialog) {
        if (auto* information = qobject_cast<InformationDialog*>(dialog)) seen.message = information->messageLabel->text();
        if (auto* confirmation = qobject_cast<ConfirmationDialog*>(dialog))
            seen.message = confirmation->questionLabel->text();
        seen.above = stackingIndex(dialog) > stackingIndex(&owner);
        seen.transientForOwner = X11Desktop::windowProperty(xWindow(dialog), "WM_TRANSIENT_FOR")
                                     .endsWith(QStringLiteral("0x%1").arg(xWindow(&owner), 0, 16));
        const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
        seen.centred = offset.manhattanLength() <= 4;
        // The window manager takes a moment to pass on who is active and what is top-most.
        const auto ownerTopMost = [&] {
            return X11Desktop::windowProperty(xWindow(&owner), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE");
        };
        seen.ownerTopMost = !waitFor([&] { return dialog->isActiveWindow() && !ownerTopMost(); }, 2000);
        dialog->close();
    });
    open();
    delete poll;
    return seen;
}

class DialogStackingTest : public ::testing::Test, protected WindowDriver::WindowSurroundings {};

TEST_F(DialogStackingTest, TheReadersDialogsAreAboveTheTopMostReader) {
    const NetworkWaitHook waitHook([] { QCoreApplication::processEvents(); });
    const auto server = listingServer({"From: anna@example.org\r\nSubject: Hello\r\nMessage-ID: <1@x>\r\n"});
    pointWorkAt(settings, *server);
    ReaderWindow reader(settings, catalogue, [] { return QDateTime::currentDateTime(); }, information, confirmation);
    reader.show();
    ASSERT_TRUE(waitFor([&] { return reader.rows().size() == 1 && reader.state().mode == ReaderMode::Idle; }));
    ASSERT_TRUE(waitFor([&] { return reader.isActiveWindow(); }));
    EXPECT_TRUE(X11Desktop::windowProperty(xWindow(&reader), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));

    reader.uncheckAll();
    const Seen nothingChecked = openedFrom(reader, [&] { reader.deleteChecked(); });
    EXPECT_EQ(nothingChecked.message, "Please check letters for deleting.");
    EXPECT_TRUE(nothingChecked.above);
    EXPECT_TRUE(nothingChecked.transientForOwner);
    EXPECT_TRUE(nothingChecked.centred);

    reader.checkAll();
    const Seen question = openedFrom(reader, [&] { reader.deleteChecked(); });  // closed: No
    EXPECT_EQ(question.message, "Are you sure you want to delete checked letters?");
    EXPECT_TRUE(question.above);
    EXPECT_TRUE(question.transientForOwner);
    EXPECT_TRUE(question.centred);
    // Left for its dialog, the reader is top-most no longer; back in front once active again.
    EXPECT_FALSE(question.ownerTopMost);
    reader.activateWindow();
    EXPECT_TRUE(waitFor([&] {
        return X11Desktop::windowProperty(xWindow(&reader), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE");
    }));
}

TEST_F(DialogStackingTest, TheEditorsAndTheOptionsDialogsAreAboveThem) {
    MailboxEditor editor(settings, catalogue, information, confirmation);
    editor.show();
    ASSERT_TRUE(waitFor([&] { return stackingIndex(&editor) >= 0; }));
    const Seen noName = openedFrom(editor, [&] { WindowDriver::click(editor.saveButton.caption); });
    EXPECT_EQ(noName.message, "Please input mailbox name.");
    EXPECT_TRUE(noName.above && noName.transientForOwner && noName.centred);
    editor.close();

    OptionsWindow options(settings, catalogue, information);
    options.show();
    ASSERT_TRUE(waitFor([&] { return stackingIndex(&options) >= 0; }));
    options.intervalField->setText("0");
    const Seen badInterval = openedFrom(options, [&] { WindowDriver::click(options.applyButton.caption); });
    EXPECT_EQ(badInterval.message, "Please input valid time interval\r(1-120)");
    EXPECT_TRUE(badInterval.above && badInterval.transientForOwner && badInterval.centred);
}

}  // namespace
