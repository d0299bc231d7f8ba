/*
 * Tests for how the rotation tool mails its log, against a local SMTP sink, a port with no
 * listener and a server that never answers. RotationMailTest writes options.ini pointed at its own
 * sink; each test then either runs an unattended Rotate All or calls sendmail directly, and
 * compares what the sink received with what the log holds. MessageScript answers the message boxes
 * that interactive paths raise, in order, and keeps their texts. The parameterised suites cover
 * three things: the log lines a failed mailing adds, sending to addresses beyond ASCII with or
 * without SMTPUTF8, and the built program run as a separate process.
 */
#include "platform/smtp_client.h"
#include "tests/common/smtp_sink.h"
#include "tests/rotation_tool/rotation_fixture.h"
#include "tests/rotation_tool/spindleway_process.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

using platform::MessageResult;
using testing_support::MessageScript;
using testing_support::readFile;
using testing_support::SmtpSink;
using testing_support::SmtpUtf8;
using testing_support::SpindlewayData;
using testing_support::writeFile;

namespace {

// A port on which nothing listens.
int closedPort() {
    // Listening on port 0 lets the system choose a free port; the probe is destroyed on return, so
    // the number handed back has no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

// Adds a sink and two helpers to RotationToolTest; the sink is a member, so each test gets its own
// port.
class RotationMailTest : public RotationToolTest {
protected:
    // options.ini with mailing on, pointed at the sink.
    void writeMailOptions(int port, const QString& to, bool onlyErrors) {
        // Replaces the whole options.ini with CR LF lines; MailUserID is what the sink sees after
        // HELO, and onlyErrors sets EmailOnlyErrors.
        data.write("options.ini", "[Options]\r\nMailHost=127.0.0.1\r\nMailPort=" + QByteArray::number(port) +
                                      "\r\nMailTo=" + to.toUtf8() +
                                      "\r\nMailFrom=rotator@example.org\r\nMailUserID=gallerybox\r\nEmailLog=True\r\n"
                                      "EmailOnlyErrors=" + (onlyErrors ? "True" : "False") + "\r\n");
    }

    // An unattended Rotate All; a timeout given replaces the client's wait for each reply.
    void unattendedRotation(int timeoutMs = 0) {
        // The run is started by the direct btnrotateallClick call below rather than by Timer1, so
        // the mailing is done before the test reads the sink.
        startTool({"/ROTATE"});
        main->Timer1->stop();
        // Only the silent-server row passes a timeout (300 ms); 0 leaves the client's own wait as
        // it is.
        if (timeoutMs > 0) options->NMSMTP1->TimeoutMs = timeoutMs;
        main->btnrotateallClick();
    }

    SmtpSink sink;
};

// The envelope and the headers are checked apart: MAIL FROM carries the bare address, the From
// header adds the display name, and the body is the one log line.
TEST_F(RotationMailTest, AnUnattendedRunMailsItsLog) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    writeMailOptions(sink.port(), "admin@example.org", false);
    unattendedRotation();

    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    const auto& mail = mails.first();
    EXPECT_EQ(mail.helo, "gallerybox");
    EXPECT_EQ(mail.mailFrom, "rotator@example.org");
    EXPECT_EQ(mail.recipients, QStringList({"admin@example.org"}));
    EXPECT_EQ(mail.header("From"), "Spindleway <rotator@example.org>");
    EXPECT_TRUE(mail.header("Subject").startsWith("Spindleway Rotation Log for "));
    EXPECT_GT(mail.header("Subject").size(), QString("Spindleway Rotation Log for ").size());  // with its date-time
    EXPECT_EQ(mail.bodyLines(), QStringList({"Your site update completed without error!"}));
    EXPECT_EQ(data.read("log.txt"), "Your site update completed without error!\r\n");
    // The client ends the session with QUIT rather than just dropping the connection.
    EXPECT_TRUE(sink.waitForEvent("QUIT"));
}

// With only errors mailed, a run that logs no error sends nothing; a site without auto-rotation
// then turns the next run's line into an error.
TEST_F(RotationMailTest, OnlyErrorsAreMailedWhenSoAsked) {
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    writeMailOptions(sink.port(), "admin@example.org", true);
    unattendedRotation();
    EXPECT_TRUE(sink.messages().isEmpty());

    // A site without auto-rotation counts as an error, so the next run mails.
    addSite("Site_2", "Kitchen", 1, 1, false);
    // Drops the first run's main window before unattendedRotation starts the tool again with the
    // second site in place.
    main.reset();
    unattendedRotation();
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    const QStringList body = mails.first().bodyLines();
    ASSERT_EQ(body.size(), 1);
    // The mail body holds only the error line, not a success line.
    EXPECT_TRUE(hasLogLine(body, "!", "Skipping site, Kitchen, which does not have autorotation enabled!"));
}

// A failed mailing logs the event's line, then why it failed as the client saw it (the server's
// answer or the connection's error), then "E-mail posting of Log failed!"; the run still saves
// its log with all three.
struct MailFailureRow {
    const char* name;
    // Sink takes the connection and refuses by recipient, Closed has no listener, and Silent
    // accepts but never answers.
    enum Server { Sink, Closed, Silent } server;
    const char* to;
    const char* eventLine;
    // Checked as a case-insensitive substring of the third log line, so only the key words of the
    // server's reply or the socket error must match.
    const char* answer;  // what the line between must hold
};
void PrintTo(const MailFailureRow& row, std::ostream* out) { *out << row.name; }

class RotationMailFailure : public RotationMailTest, public ::testing::WithParamInterface<MailFailureRow> {};

// Whatever the failure, the rotation itself goes through: the log has the success line and three
// failure lines, log.txt holds all four, and the live page is rotation 1.
TEST_P(RotationMailFailure, TheLogSaysWhy) {
    const MailFailureRow& row = GetParam();
    addSite("Site_1", "Garden", 1, 1);
    addRotation("Site_1", 1);
    // Created for every row so that the Silent row has a port; nothing reads from or writes to an
    // accepted connection.
    QTcpServer silent;  // takes the connection and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const int port = row.server == MailFailureRow::Sink     ? sink.port()
                     : row.server == MailFailureRow::Silent ? silent.serverPort()
                                                            : closedPort();
    writeMailOptions(port, row.to, false);
    unattendedRotation(row.server == MailFailureRow::Silent ? 300 : 0);

    // No row delivers to the sink: it refuses two of them, and the other two never reach it.
    EXPECT_TRUE(sink.messages().isEmpty());
    const QStringList lines = log->lines();
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "Your site update completed without error!");
    EXPECT_TRUE(hasLogLine({lines[1]}, "!", row.eventLine)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("! ") && lines[2].contains(row.answer, Qt::CaseInsensitive))
        << lines[2].toStdString();
    EXPECT_TRUE(hasLogLine({lines[3]}, "!", "E-mail posting of Log failed!")) << lines[3].toStdString();
    // log.txt is the four lines, each ended by CR LF, so the failure lines were saved after the
    // mailing.
    EXPECT_EQ(data.read("log.txt"), (lines.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(live("Site_1", "Index.html"), "index of rotation 1");
}

// Test names come from row.name, and PrintTo shows the same name in failure output.
INSTANTIATE_TEST_SUITE_P(
    Rows, RotationMailFailure,
    ::testing::Values(MailFailureRow{"RecipientRefused", MailFailureRow::Sink, "refused@example.org",
                                     "E-mail posting of Log encountered a Failure!", "550 5.1.1 Recipient refused"},
                      MailFailureRow{"DataRefused", MailFailureRow::Sink, "refused-data@example.org",
                                     "E-mail posting of Log encountered a Failure!",
                                     "550 5.7.1 message content refused"},
                      MailFailureRow{"NoServer", MailFailureRow::Closed, "admin@example.org",
                                     "E-mail posting of Log encountered a Connection Failure!", "connection refused"},
                      MailFailureRow{"SilentServer", MailFailureRow::Silent, "admin@example.org",
                                     "E-mail posting of Log encountered a Connection Failure!", "timed out"}),
    [](const ::testing::TestParamInfo<MailFailureRow>& info) { return std::string(info.param.name); });

// Without /ROTATE a failure shows two boxes, the second with the server's reply after a blank
// line, and the log keeps only its own line.
TEST_F(RotationMailTest, AnInteractiveFailureShowsTheServersAnswerUnderTheFailureBox) {
    writeMailOptions(sink.port(), "refused@example.org", false);
    startTool();
    log->addPlainLine("report");
    MessageScript script;
    script.answer(MessageResult::OK).answer(MessageResult::OK);
    EXPECT_FALSE(options->sendmail());
    ASSERT_EQ(script.texts().size(), 2);
    EXPECT_EQ(script.texts()[0], "Send Failure!");
    EXPECT_TRUE(script.texts()[1].startsWith("E-mail send failure!\n\n")) << script.texts()[1].toStdString();
    EXPECT_TRUE(script.texts()[1].contains("550 5.1.1 Recipient refused")) << script.texts()[1].toStdString();
    EXPECT_EQ(log->lines(), QStringList({"report"}));  // boxes, not log lines, when interactive
}

// A first good mailing sets the port; after "abc" is typed, sendmail shows "Port Error!" and then
// a send failure, yet the sink still sees a connection and a QUIT, and no second message.
TEST_F(RotationMailTest, APortThatIsNoNumberFailsButConnectsOnThePreviousPort) {
    writeMailOptions(sink.port(), "admin@example.org", false);
    startTool();
    log->addPlainLine("first");
    EXPECT_TRUE(options->sendmail());
    ASSERT_EQ(sink.messages().size(), 1);

    options->edtport->setText("abc");
    {
        MessageScript script;
        script.answer(MessageResult::OK).answer(MessageResult::OK);
        EXPECT_FALSE(options->sendmail());
        EXPECT_EQ(script.texts(), QStringList({"Port Error!", "E-mail send failure!"}));
    }
    EXPECT_TRUE(sink.waitForEvent("CONNECT", 2));  // the second attempt still reached the sink
    EXPECT_TRUE(sink.waitForEvent("QUIT", 2));
    EXPECT_EQ(sink.messages().size(), 1);
}

// The refused first recipient must not carry over into the envelope of the second mailing once the
// address field is changed.
TEST_F(RotationMailTest, AFailedMailingDoesNotDoubleTheRecipientOfTheNextOne) {
    writeMailOptions(sink.port(), "refused@example.org", false);
    startTool({"/ROTATE"});
    main->Timer1->stop();
    log->addPlainLine("report");
    EXPECT_FALSE(options->sendmail());
    options->edtemailto->setText("admin@example.org");
    EXPECT_TRUE(options->sendmail());
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().recipients, QStringList({"admin@example.org"}));
}

// Mailing an empty log from the Email button sends "No Entries!" and also adds that line to the
// log.
TEST_F(RotationMailTest, AnEmptyLogMailedFromTheLogWindowSaysNoEntries) {
    writeMailOptions(sink.port(), "admin@example.org", false);
    startTool();
    ASSERT_TRUE(log->lines().isEmpty());
    log->btnEmail->click();
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().bodyLines(), QStringList({"No Entries!"}));
    EXPECT_EQ(log->lines(), QStringList({"No Entries!"}));
}

// An empty host stops the test message with a box and nothing is sent; once the host is back, the
// mail is a single test line.
TEST_F(RotationMailTest, TheTestMessageNeedsAllFieldsAndMailsItsOwnLogLine) {
    writeMailOptions(sink.port(), "admin@example.org", false);
    startTool();
    options->edthost->clear();
    {
        MessageScript script;
        script.answer(MessageResult::OK);
        options->btnsendtestmessage->click();
        EXPECT_EQ(script.lastText(),
                  "You have not entered values for all required e-mail fields (only User ID is optional)");
    }
    EXPECT_TRUE(sink.messages().isEmpty());

    options->edthost->setText("127.0.0.1");
    log->addPlainLine("old line");
    // Every text put in edtTestmessage is recorded, since the field is hidden when the test ends
    // and only this history shows its steps.
    QStringList statuses;
    QObject::connect(options->edtTestmessage, &QLineEdit::textChanged,
                     [&](const QString& text) { statuses << text; });
    options->btnsendtestmessage->click();
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    const QStringList body = mails.first().bodyLines();
    ASSERT_EQ(body.size(), 1);
    EXPECT_TRUE(hasLogLine(body, "!", "Test message to admin@example.org"));
    // "old line" is gone: the log ends up holding just the test line that was mailed.
    EXPECT_EQ(log->lines(), body);  // the test line stays in the log
    EXPECT_TRUE(statuses.contains("Testing.."));
    EXPECT_TRUE(statuses.contains("Connected.."));
    EXPECT_TRUE(statuses.contains("Success!"));
    EXPECT_TRUE(statuses.contains("Disconnected"));
    EXPECT_TRUE(options->edtTestmessage->isHidden());
    EXPECT_TRUE(options->lblTestmessage->isHidden());
}

// Mail arrives as written: the body read back from the server's mailbox file is the log, byte for
// byte, and an address beyond ASCII goes with SMTPUTF8 to a server that offers it; any other
// server gets nothing, and the log says why in one line.
struct MailAsWrittenRow {
    const char* name;
    // Whether this row's server advertises SMTPUTF8.
    SmtpUtf8 server;
    QString to;
    QString logged;  // an error line's message before the mail
    bool sent;
    // For example {"SMTPUTF8"} when the address needs it, and empty otherwise.
    QStringList mailOptions;  // the parameters MAIL FROM came with
};
void PrintTo(const MailAsWrittenRow& row, std::ostream* out) { *out << row.name; }

class MailAsWritten : public RotationMailTest, public ::testing::WithParamInterface<MailAsWrittenRow> {};

TEST_P(MailAsWritten, TheMailIsTheLogOrNothing) {
    const MailAsWrittenRow& row = GetParam();
    // A server for this row only, with or without SMTPUTF8; it stands in for the fixture's sink.
    SmtpSink server(row.server);
    writeMailOptions(server.port(), row.to, false);
    startTool({"/ROTATE"});
    main->Timer1->stop();
    // The error line is added before the snapshot, so written is exactly what the mail should
    // carry.
    log->Addwarning(row.logged, true);
    const QStringList written = log->lines();
    EXPECT_EQ(options->sendmail(), row.sent);

    // Waiting for CLOSE makes the event list complete before the MAIL commands are counted.
    ASSERT_TRUE(server.waitForEvent("CLOSE"));
    const QStringList mailCommands = server.events().filter(QRegularExpression("^MAIL "));
    EXPECT_EQ(mailCommands.size(), row.sent ? 1 : 0) << server.events().join(", ").toStdString();
    const auto mails = server.everyMessage();
    if (!row.sent) {
        EXPECT_TRUE(mails.isEmpty());
        const QStringList lines = log->lines();
        // A refused send adds three lines to the log, and exactly one of them names the address.
        ASSERT_EQ(lines.size(), written.size() + 3) << lines.join("\n").toStdString();
        EXPECT_TRUE(hasLogLine(lines, "!",
                               "Nothing sent: the SMTP server does not offer SMTPUTF8, which the e-mail "
                               "address " +
                                   row.to + " needs"))
            << lines.join("\n").toStdString();
        EXPECT_EQ(lines.filter(row.to).size(), 1) << "one line says why";
        EXPECT_TRUE(hasLogLine(lines, "!", "E-mail posting of Log failed!"));
        return;
    }
    ASSERT_EQ(mails.size(), 1);
    const auto& mail = mails[0];
    // An empty refusal means the server accepted the message.
    EXPECT_EQ(mail.refusal, "");
    EXPECT_EQ(mail.recipients, QStringList{row.to});
    EXPECT_EQ(mail.header("To"), row.to);
    EXPECT_EQ(mail.mailOptions, row.mailOptions);
    // Lines end in CR LF in the mail as in the log file.
    EXPECT_EQ(mail.decodedBody.toUtf8().toStdString(), (written.join("\r\n") + "\r\n").toUtf8().toStdString());
    // A successful mailing leaves the log as it was.
    EXPECT_EQ(log->lines(), written);
}

// In a mailbox file a line starting with "From " can mark a new message, so the first row checks
// that such a line comes back unaltered.
INSTANTIATE_TEST_SUITE_P(
    Rows, MailAsWritten,
    ::testing::Values(
        // A file name may hold a line break; what follows it opens a line of the log.
        MailAsWrittenRow{"ALineThatBeginsFrom",
                         SmtpUtf8::NotOffered,
                         "admin@example.org",
                         "Could not copy the file, /srv/gallery/rotation_2/old\nFrom the garden.jpg",
                         true,
                         {}},
        MailAsWrittenRow{"ARecipientBeyondAsciiToAServerThatTakesIt",
                         SmtpUtf8::Offered,
                         QString::fromUtf8("j\u00fcrgen@b\u00fccher.example"),
                         "Could not copy the file, a.jpg",
                         true,
                         {"SMTPUTF8"}},
        MailAsWrittenRow{"ARecipientBeyondAsciiToAServerThatDoesNot",
                         SmtpUtf8::NotOffered,
                         QString::fromUtf8("j\u00fcrgen@b\u00fccher.example"),
                         "Could not copy the file, a.jpg",
                         false,
                         {}}),
    [](const ::testing::TestParamInfo<MailAsWrittenRow>& info) { return std::string(info.param.name); });

// The built program run unattended, as a scheduler runs it, mailing its log to a strict server: a
// site name of 1,200 characters makes a log line longer than servers take, and an Arabic locale
// makes the date-time in the subject long non-ASCII text. The mail is accepted, no line of it is
// over 998 octets, no encoded word over 75 characters, and it reads back as the saved log.
struct UnattendedMailRow {
    // Each row runs the built program with its own site name and locale, and expects the transfer
    // encoding it names.
    const char* name;
    QString siteName;
    bool arabic;                   // LANG and LC_ALL in an Arabic locale
    const char* transferEncoding;  // the Content-Transfer-Encoding header, "" for none
};
void PrintTo(const UnattendedMailRow& row, std::ostream* out) { *out << row.name; }

// Not the fixture: this suite starts the built program with QProcess and reads its data files
// afterwards.
class UnattendedMail : public ::testing::TestWithParam<UnattendedMailRow> {};

// Repeats piece until it covers at least characters, then cuts to exactly that many; with the
// 17-character "Long Garden Name ", 71 copies make 1207 characters, which are cut to 1200.
QString repeated(const QString& piece, int characters) {
    QString text;
    while (text.size() < characters) text += piece;
    return text.left(characters);
}

TEST_P(UnattendedMail, AStrictServerTakesTheMailAndItReadsAsTheLog) {
    const UnattendedMailRow& row = GetParam();
    SmtpSink sink;
    SpindlewayData data;
    data.addSite(1, 1);
    // The site name "Garden" written by addSite is swapped for the row's name in both ini files.
    for (const QString& file : {data.path() + "sites.ini", data.path() + "Site_1.ini"})
        writeFile(file, readFile(file).replace("=Garden\r\n", "=" + row.siteName.toUtf8() + "\r\n"));
    data.addRotationSection(1);
    writeFile(data.rotation(1) + "Index.html", "rotation 1");
    // LogOnlyErrors=False makes the success line appear in the log, so the mail has a body to
    // compare.
    writeFile(data.path() + "options.ini",
              "[Options]\r\nLogOnlyErrors=False\r\nEmailLog=True\r\nEmailOnlyErrors=False\r\n"
              "MailHost=127.0.0.1\r\nMailPort=" +
                  QByteArray::number(sink.port()) + "\r\nMailTo=admin@example.org\r\nMailFrom=tool@example.org\r\n");

    QProcess run;
    QMap<QString, QString> locale;
    // Rows without Arabic pass an empty map, which leaves the run's locale as prepare sets it.
    if (row.arabic) locale = {{"LANG", "ar_EG.UTF-8"}, {"LC_ALL", "ar_EG.UTF-8"}};
    data.prepare(run, locale);
    run.setArguments({"/ROTATE"});
    run.start();
    // The run is given up to 120000 ms to finish before the test fails.
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QStringList log = data.logLines();
    // One line means the mailing added no failure line, so the strict server took the mail.
    EXPECT_EQ(log.size(), 1) << log.join("\n").toStdString();  // no mail failure added
    EXPECT_TRUE(log.value(0).startsWith("* ") &&
                log.value(0).endsWith(" - " + row.siteName + " sucessfully updated to rotation 1"));
    const auto mails = sink.everyMessage();
    ASSERT_EQ(mails.size(), 1);
    const auto& mail = mails[0];
    EXPECT_EQ(mail.refusal, "");
    // 998 octets is the line limit of RFC 5322, not counting CR LF.
    for (const QByteArray& line : mail.rawLines()) EXPECT_LE(line.size(), 998) << line.left(60).constData() << "...";
    // 75 characters is the RFC 2047 limit for one encoded word.
    for (const QString& word : mail.encodedWords()) EXPECT_LE(word.size(), 75) << word.toStdString();
    // From the rows: the 1,200-character site names expect quoted-printable, and the Arabic locale
    // with a short name expects 8bit.
    EXPECT_EQ(mail.header("Content-Transfer-Encoding"), QString(row.transferEncoding));
    // Decoded, the body's lines must equal the saved log line for line.
    EXPECT_EQ(mail.decodedBodyLines(), log);
    const QString subject = mail.decodedSubject;
    EXPECT_TRUE(subject.startsWith("Spindleway Rotation Log for ")) << subject.toStdString();
    // The date-time in the subject is the locale's own: Arabic-Indic digits.
    EXPECT_EQ(subject.contains(QRegularExpression("[\\x{0660}-\\x{0669}]")), row.arabic) << subject.toStdString();
}

// The third row joins a long non-ASCII site name with the Arabic locale, so both limits and the
// encoding are tested together.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnattendedMail,
    ::testing::Values(UnattendedMailRow{"SiteNameOf1200Characters", repeated("Long Garden Name ", 1200), false,
                                        "quoted-printable"},
                      UnattendedMailRow{"ArabicLocale", "Garden", true, "8bit"},
                      UnattendedMailRow{"ArabicLocaleAndArabicSiteNameOf1200Characters",
                                        repeated(QString::fromUtf8("\u062d\u062f\u064a\u0642\u0629 \u0648"), 1200),
                                        true, "quoted-printable"}),
    [](const ::testing::TestParamInfo<UnattendedMailRow>& info) { return std::string(info.param.name); });
