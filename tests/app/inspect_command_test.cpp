/*
 * Runs the built program with --inspect on message fixtures and compares the JSON it prints
 * against expected header fields. Inspect starts the binary with a pinned time zone, waits for it,
 * and collects the exit code and both output streams into an Inspected record. The header test
 * compares only the keys that each expected literal names, so a case may pin just some of the
 * printed fields. The failure test expects unreadable paths to give exit code 1, no standard
 * output and a message naming the path.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Inspected {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program itself, with local time pinned two hours east of UTC.
Inspected Inspect(const QString& file) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // POSIX TZ offsets count west as positive, so -2 puts local time two hours ahead of UTC, and
    // the expected dates below are local times under this zone.
    environment.insert("TZ", "XST-2");
    process.setProcessEnvironment(environment);
    process.start(PENDRAKE_BINARY, {"--inspect", file});
    // Waits at most 30 s; the exit code and both streams are read whatever the wait returned.
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(InspectCommand, PrintsTheHeaderRecordOfRealMessages) {
    struct Case {
        const char* fixture;
        const char* expected;  // the header fields, as JSON
    } cases[] = {
        {"cyrillic_encoded_words.eml", R"({
            "date": "2018-07-03T13:05:00.000",
            "subject": "Отчет за июль и август", "displaySubject": "Отчет за июль и август",
            "fromName": "Иван Васильев", "fromAddress": "ivan@mail.example.ru", "displayFrom": "Иван Васильев",
            "messageId": "<20180703110500.GA1234@mail.example.ru>",
            "contentType": "text/plain", "charset": "koi8-r", "contentTransferEncoding": "8bit",
            "contentDisposition": "", "encoding": "mime",
            "from": [{"name": "Иван Васильев", "address": "ivan@mail.example.ru"}]})"},
        {"raw_8bit_and_folded_headers.eml", R"({
            "date": "2019-12-02T10:30:00.000",
            "subject": "Caf\ufffd menu for the week", "displaySubject": "Caf\ufffd menu for the week",
            "fromName": "Dupont, Jean", "fromAddress": "jean.dupont@example.fr", "displayFrom": "Dupont, Jean",
            "messageId": "<menu-2019-49@example.fr>",
            "contentType": "text/plain; format=flowed; ; charset=iso-8859-1", "charset": "us-ascii",
            "contentTransferEncoding": "", "contentDisposition": "", "encoding": "plain",
            "from": [{"name": "Dupont, Jean", "address": "jean.dupont@example.fr"}]})"},
        {"missing_date_from_and_content_type.eml", R"({
            "date": "1899-12-30T00:00:00.000", "subject": "", "displaySubject": "",
            "fromName": "", "fromAddress": "", "displayFrom": "", "messageId": "",
            "contentType": "text/plain", "charset": "us-ascii", "contentTransferEncoding": "",
            "contentDisposition": "", "encoding": "plain", "from": []})"},
        {"japanese_iso2022jp_and_shift_jis.eml", R"({
            "date": "2021-04-01T02:00:00.000",
            "subject": "こんにちはテスト", "displaySubject": "こんにちはテスト",
            "fromName": "山田 太郎", "fromAddress": "taro@example.jp", "displayFrom": "山田 太郎",
            "messageId": "<jp-0401@example.jp>", "contentType": "multipart/alternative", "charset": "",
            "encoding": "mime"})"},
        {"words_left_for_the_display_pass.eml", R"({
            "date": "2018-07-03T16:05:00.000",
            "subject": "Re: ABC and =?koi8-r?X?zzz?= =?utf-8?Q?no_end",
            "displaySubject": "Re: ABC and =?koi8-r?X?zzz?= =?utf-8?Q?no_end",
            "fromName": "=?utf-8?Q?broken word?=", "displayFrom": "broken word",
            "messageId": "<left@example.net>", "contentType": "application/octet-stream; name=report.bin",
            "charset": ""})"},
    };
    for (const Case& c : cases) {
        const Inspected result = Inspect(QStringLiteral(PENDRAKE_FIXTURES_DIR "/") + c.fixture);
        // ASSERT ends the whole test at the first fixture that does not exit with 0, and prints
        // standard error to show why.
        ASSERT_EQ(result.exitCode, 0) << c.fixture << result.err.toStdString();
        const QJsonObject actual = QJsonDocument::fromJson(result.out).object();
        const QJsonObject expected = QJsonDocument::fromJson(c.expected).object();
        // fromJson yields an empty object when the literal fails to parse, and the loop below
        // would then check nothing.
        ASSERT_FALSE(expected.isEmpty()) << c.fixture;
        // Only expected keys are compared. actual.value gives Undefined for a key the program did
        // not print, so that key fails against any expected value, and printed keys that are not
        // listed are ignored.
        for (auto field = expected.begin(); field != expected.end(); ++field)
            EXPECT_EQ(actual.value(field.key()), field.value()) << c.fixture << " " << field.key().toStdString() << ": "
                                                                << QJsonDocument(actual).toJson().toStdString();
    }
}

TEST(InspectCommand, FileThatCannotBeReadFailsWithAMessage) {
    // The second path is the fixtures folder itself: it exists but is a directory, so reading it
    // must fail just as a missing file does.
    for (const QString& file : {QStringLiteral("/nonexistent/message.eml"), QStringLiteral(PENDRAKE_FIXTURES_DIR)}) {
        const Inspected result = Inspect(file);
        EXPECT_EQ(result.exitCode, 1) << file.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        // Only the start is fixed, the program prefix and the path exactly as given; the reason
        // after the final colon is left free.
        EXPECT_TRUE(result.err.startsWith("pendrake: cannot read " + file.toUtf8() + ": ")) << result.err.toStdString();
    }
}

}  // namespace
