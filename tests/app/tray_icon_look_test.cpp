/*
 * Tests the tray icon's look: trayIconStateOf reduces the last check's mailbox results to a look
 * and a total count, badgeText writes a count for the badge, and trayIconFor draws a state. The
 * pictures are rendered and their pixels counted by colour, so each look is told apart by its
 * badge red or its warning amber.
 */
#include "app/tray_icon_look.h"
#include "support/picture_colours.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A non-empty failure makes the line ConnectionError and an empty one Count, so each case gives
// only a count and, optionally, a failure message.
MailboxCheck mailbox(std::optional<int> messages, const QString& failure = {}) {
    MailboxCheck check;
    check.name = "Work";
    check.messages = messages;
    check.failure = failure;
    check.line = failure.isEmpty() ? BalloonLine::Count : BalloonLine::ConnectionError;
    return check;
}

QImage picture(const TrayIconState& state, int size = 22) { return trayIconFor(state).pixmap(size).toImage(); }

TEST(TrayIconLookTest, TheLastCheckDecidesTheLook) {
    const struct {
        const char* name;
        QList<MailboxCheck> mailboxes;
        TrayIconState state;
    } cases[] = {
        {"before any check", {}, {}},
        {"nothing waiting", {mailbox(0), mailbox(0)}, {}},
        {"mail", {mailbox(3), mailbox(0), mailbox(4)}, {TrayLook::Mail, 7}},
        {"counts past 32 bits", {mailbox(2147483647), mailbox(2147483647)}, {TrayLook::Mail, 4294967294}},
        {"a failure outweighs mail", {mailbox(3), mailbox({}, "Connection refused")}, {TrayLook::Warning, 0}},
        {"a mailbox whose count failed", {mailbox(5, "Read timed out")}, {TrayLook::Warning, 0}},
    };
    // Counts add up across mailboxes: 3 + 0 + 4 gives Mail with 7, and two counts of 2147483647
    // give 4294967294, which is past a 32-bit int. Any failure gives Warning with 0.
    for (const auto& c : cases) EXPECT_EQ(trayIconStateOf({{}, c.mailboxes}), c.state) << c.name;
}

TEST(TrayIconLookTest, TheCountIsWrittenUpTo99) {
    const std::pair<qint64, const char*> cases[] = {{1, "1"}, {9, "9"}, {99, "99"}, {100, "99+"}, {4294967294, "99+"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(badgeText(count), text) << count;
}

// Each look is a picture of its own in every tray size: a red badge only
// with mail, the amber sign only after a failure.
TEST(TrayIconLookTest, EachLookIsItsOwnPictureInEverySize) {
    const TrayIconState noMail, warning{TrayLook::Warning, 0};
    for (const int size : {16, 22, 32, 48, 64}) {
        SCOPED_TRACE(size);
        const QImage quiet = picture(noMail, size), one = picture({TrayLook::Mail, 1}, size),
                     many = picture({TrayLook::Mail, 120}, size), failed = picture(warning, size);
        for (const QImage& image : {quiet, one, many, failed}) EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(pixelsLike(quiet, BadgeRed) + pixelsLike(quiet, WarningAmber), 0);
        // A badge counts as drawn only with more red pixels than half the side, so more than 11 at
        // 22 pixels.
        EXPECT_GT(pixelsLike(one, BadgeRed), size / 2);
        EXPECT_GT(pixelsLike(many, BadgeRed), pixelsLike(one, BadgeRed)) << "99+ needs a wider badge";
        EXPECT_GT(pixelsLike(failed, WarningAmber), size / 2);
        EXPECT_EQ(pixelsLike(failed, BadgeRed), 0);
    }
}

}  // namespace
