/*
 * Tests PasswordCommand. split breaks a command line into words by desktop entry Exec rules
 * without a shell, and firstLine runs those words and returns the first line of output or throws
 * CredentialError with the reason. The command waits through the EventWait it is given, so the
 * tests check that the interface keeps running during the wait and that the wait ends at the time
 * limit or on cancel.
 */
#include "credentials/credential_error.h"
#include "credentials/password_command.h"
#include "support/exception_message.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(PasswordCommandSplit, SplitsLikeADesktopEntryExecLine) {
    // Double quotes group words and keep an empty word. Inside them a backslash escapes only a
    // quote, a dollar, a backtick or a backslash, so \n stays two letters. Empty, blank or
    // unclosed input yields no word list.
    const std::pair<QString, std::optional<QStringList>> cases[] = {
        {"pass show mail/work", QStringList{"pass", "show", "mail/work"}},
        {"  secret-tool \t lookup  service pop ", QStringList{"secret-tool", "lookup", "service", "pop"}},
        {R"(oama access "me@example.org")", QStringList{"oama", "access", "me@example.org"}},
        {R"(helper "two words" "" end)", QStringList{"helper", "two words", "", "end"}},
        {R"(say "a \"quoted\" \$HOME \` \\ \n")", QStringList{"say", R"(a "quoted" $HOME ` \ \n)"}},
        {R"(--token="a b"c)", QStringList{"--token=a bc"}},
        // No shell: nothing is expanded, single quotes are letters.
        {"echo $HOME ~ %f 'a b'", QStringList{"echo", "$HOME", "~", "%f", "'a", "b'"}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"(get "open quote)", std::nullopt},
        {R"(get "escaped end\")", std::nullopt},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(PasswordCommand::split(line), words) << line.toStdString();
}

class PasswordCommandTest : public ::testing::Test {
protected:
    // The first line, or the failure's message.
    QString run(const QString& commandLine) {
        try {
            return command.firstLine(commandLine);
        } catch (const CredentialError& error) {
            return "failed: " + error.message();
        }
    }

    LanguageCatalogue catalogue;
    EventWait wait;
    // Built from the catalogue and the wait above, so it must be declared after them, since
    // members are initialised in declaration order.
    PasswordCommand command{catalogue, wait};
};

TEST_F(PasswordCommandTest, GivesTheFirstLineOrSaysWhyNot) {
    // Only the first line counts, with its CR LF trimmed. When the exit status is not zero,
    // standard error becomes the failure's detail, even after a token was printed.
    const std::pair<QString, QString> cases[] = {
        {R"(printf "tok en\r\nsecond line\n")", "tok en"},
        {R"(printf "Pässwörd")", "Pässwörd"},
        {"echo $HOME", "$HOME"},
        // Endless output is cut off as it comes; the first line survives.
        {R"(sh -c "yes | head -c 5000000")", "y"},
        {R"(sh -c "echo token; echo 'gpg: decryption failed' >&2; exit 2")",
         "failed: The password command failed: gpg: decryption failed"},
        {R"(sh -c "exit 1")", "failed: The password command failed"},
        {R"(sh -c "kill -9 $$")", "failed: The password command failed"},
        {"/nonexistent/token-helper --account work", "failed: The password command could not be started: /nonexistent/token-helper"},
        // Its input is empty: a command that asks for something gets no answer and no wait.
        {"cat", "failed: The password command printed no password"},
        {R"(printf "\nsecond")", "failed: The password command printed no password"},
        {R"(get "open quote)", "failed: The password command is not valid"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(run(line), expected) << line.toStdString();
}

TEST_F(PasswordCommandTest, IsStoppedAtItsTimeLimitWhileTheInterfaceRuns) {
    command.timeLimitMs = 500;
    bool interfaceRan = false;
    // This timer fires during the 500 ms wait only if firstLine keeps the event loop turning.
    QTimer::singleShot(100, [&] { interfaceRan = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run("sleep 30"), "failed: The password command did not finish within 10 seconds");
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_TRUE(interfaceRan) << "events are handled while the command runs";
}

TEST_F(PasswordCommandTest, CancelEndsTheWaitAtOnce) {
    QTimer::singleShot(100, [&] { wait.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(run("sleep 30").startsWith("failed: "));
    EXPECT_LT(elapsed.elapsed(), 3000);
}

}  // namespace
