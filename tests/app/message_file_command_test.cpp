/*
 * Runs the built program with --inspect on message fixtures and checks the JSON it prints: header
 * fields, decoded parts, raw body lines and the text a reader would show. inspect starts the
 * binary with a pinned time zone and, when asked, its own temporary folder, and returns the exit
 * code and both streams. expectFields feeds one fixture through it and compares only the keys that
 * its expected JSON names. Further tests check the failure for unreadable paths and that a run
 * leaves no attachment files in the temporary folder, including one planted as if from a dead run.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Inspected {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program itself, with local time pinned two hours east of UTC.
Inspected inspect(const QString& file, const QString& temporaryFolder = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A negative POSIX offset means east of UTC, so every expected date below is local time at
    // UTC+2.
    environment.insert("TZ", "XST-2");
    // TMPDIR is replaced only when a folder is given; otherwise the child inherits this process's
    // temporary folder.
    if (!temporaryFolder.isEmpty()) environment.insert("TMPDIR", temporaryFolder);
    process.setProcessEnvironment(environment);
    process.start(PENDRAKE_BINARY, {"--inspect", file});
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A message file and some of the fields printed for it, as JSON.
struct FixtureFields {
    const char* fixture;
    // Parsed at run time, so a case lists only the fields it wants pinned.
    const char* expected;
};

// Every expected field is in the printed object with that value.
void expectFields(const FixtureFields& c) {
    const char* fixture = c.fixture;
    const char* expectedJson = c.expected;
    // The slash is added here between the fixtures folder and the fixture name.
    const Inspected result = inspect(QStringLiteral(PENDRAKE_FIXTURES_DIR "/") + fixture);
    ASSERT_EQ(result.exitCode, 0) << fixture << result.err.toStdString();
    const QJsonObject actual = QJsonDocument::fromJson(result.out).object();
    const QJsonObject expected = QJsonDocument::fromJson(expectedJson).object();
    // An empty object means the literal failed to parse or was empty; either way the comparisons
    // below would prove nothing.
    ASSERT_FALSE(expected.isEmpty()) << fixture;
    // Fields missing from the output compare as Undefined and fail; fields printed but not
    // expected are ignored.
    for (auto field = expected.begin(); field != expected.end(); ++field)
        EXPECT_EQ(actual.value(field.key()), field.value()) << fixture << " " << field.key().toStdString() << ": "
                                                            << QJsonDocument(actual).toJson().toStdString();
}

TEST(InspectCommand, PrintsTheHeaderRecordOfRealMessages) {
    const FixtureFields cases[] = {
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
            "subject": "Café menu for the week", "displaySubject": "Café menu for the week",
            "fromName": "Dupont, Jean", "fromAddress": "jean.dupont@example.fr", "displayFrom": "Dupont, Jean",
            "messageId": "<menu-2019-49@example.fr>",
            "contentType": "text/plain; format=flowed", "charset": "iso-8859-1",
            "contentTransferEncoding": "", "contentDisposition": "", "encoding": "plain",
            "from": [{"name": "Dupont, Jean", "address": "jean.dupont@example.fr"}]})"},
        {"bounce_first_part_without_header.eml", R"({
            "date": "2020-01-08T22:02:19.000", "subject": "Undelivered Mail Returned to Sender",
            "contentType": "multipart/report; report-type=delivery-status", "charset": ""})"},
        {"undeclared_utf8_and_windows_1252.eml", R"({
            "subject": "Réunion à 10 h", "fromName": "José Núñez", "displayFrom": "José Núñez"})"},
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
    // An ASSERT inside expectFields returns only from that call, so a fixture that fails to run
    // does not stop the remaining cases.
    for (const FixtureFields& c : cases) expectFields(c);
}

TEST(InspectCommand, PrintsThePartsTheBodyAndTheReaderText) {
    // parentPart is the index of the enclosing entry in the same list, or -1 at top level. In the
    // first case, the two text parts name index 0, the inner multipart/alternative, while the PDF
    // sits at -1. Its size of 83 appears as 0 KB in the attachment line. A single-part message
    // lists no parts and shows its body as text. A header that never ends in a blank line gives no
    // parts, body or text.
    const FixtureFields cases[] = {
        {"nested_mixed_with_pdf.eml", R"json({
            "parts": [
              {"kind": "text", "contentType": "multipart/alternative; boundary=\"inner\"", "charset": "",
               "fileName": "", "contentTransfer": "", "parentPart": -1, "lines": []},
              {"kind": "text", "contentType": "text/plain; charset=UTF-8", "charset": "UTF-8", "fileName": "",
               "contentTransfer": "quoted-printable", "parentPart": 0, "lines": ["The report is attached."]},
              {"kind": "text", "contentType": "text/html; charset=UTF-8", "charset": "UTF-8", "fileName": "",
               "contentTransfer": "", "parentPart": 0, "lines": ["<p>The report is attached.</p>"]},
              {"kind": "attachment", "contentType": "application/pdf; name=\"report.pdf\"", "charset": "",
               "fileName": "q4_final_.pdf", "contentTransfer": "base64", "parentPart": -1, "size": 83}],
            "body": ["This is a multi-part message in MIME format.", "Between the inner close and the next outer part.",
                     "Epilogue line."],
            "text": ["The report is attached.", "", "Attachment: q4_final_.pdf (application/pdf, 0 KB)"],
            "singlePart": false, "truncated": false})json"},
        {"single_part_without_charset.eml",
         R"({"parts": [], "body": ["café"], "text": ["café"], "singlePart": true})"},
        {"attachments_listed_after_text.eml", R"json({"text": ["Three files attached.", "",
            "Attachment: résumé.pdf (application/pdf, 2 KB)", "Attachment: фото.png (image/png, 0 KB)",
            "Attachment: application/octet-stream (0 KB)"]})json"},
        {"html_only_newsletter.eml", R"json({"text": ["Café & more", "", "Prices\u00a0from €5 <today> — ☺.",
            "Second line.", "", "• Coffee", "• Tea", "", "Left Right", "",
            "Read the news (https://shop.example/news?a=1&b=2) or visit shop.example."]})json"},
        {"header_without_separator.eml", R"({"parts": [], "body": [], "text": [], "singlePart": false})"},
    };
    // Each case starts its own process, so the cases share no state.
    for (const FixtureFields& c : cases) expectFields(c);
}

TEST(InspectCommand, FileThatCannotBeReadFailsWithAMessage) {
    // The second path exists but is a folder, which must fail like the missing file.
    for (const QString& file : {QStringLiteral("/nonexistent/message.eml"), QStringLiteral(PENDRAKE_FIXTURES_DIR)}) {
        const Inspected result = inspect(file);
        EXPECT_EQ(result.exitCode, 1) << file.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        // Only the start of the message is fixed; the reason after the path may vary.
        EXPECT_TRUE(result.err.startsWith("pendrake: cannot read " + file.toUtf8() + ": ")) << result.err.toStdString();
    }
}

// A start removes the attachment files a killed run left; the run's own go when it ends.
TEST(InspectCommand, LeavesNoAttachmentFilesBehind) {
    QTemporaryDir temporary;
    // Process IDs stay below the kernel's pid_max, so a file named with that number belongs to no
    // live process and stands for a run that was killed.
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    // The name follows the prefix, pid and suffix pattern; the file is left empty, since only its
    // presence matters.
    QFile left(temporary.filePath("pendrake-attachment-" + QString::fromLatin1(pidMax.readAll().trimmed()) + "-a1B2c3"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    // TMPDIR points at this folder, so the planted file and anything the run writes for the PDF
    // attachment both land here.
    const Inspected result = inspect(QStringLiteral(PENDRAKE_FIXTURES_DIR "/nested_mixed_with_pdf.eml"), temporary.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Hidden and System are included so that dot files or sockets left behind also fail; the
    // folder must end up empty.
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

}  // namespace
