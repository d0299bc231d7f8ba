/*
 * Tests the SMTP client against a local sink server and a scripted one-connection server, checking
 * what reaches the wire, which signals fire in which order, and which errors are thrown. Each test
 * builds a client, points it at a server with pointAt, fills the message with address, then calls
 * Connect, SendMail and Disconnect or Abort in that order, asserting right after each call
 * returns. SignalLog records the signal names as they fire. ScriptedServer runs on its own thread
 * so it can answer while the client works on the test thread, and its fixed replies drive the
 * failure paths. A parameterised suite checks that long lines, long subjects, many recipients and
 * four-octet characters stay within line and encoded-word limits and decode back to what was sent.
 */
#include "platform/smtp_client.h"
#include "tests/common/smtp_sink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using platform::SmtpClient;
using platform::SmtpError;
using testing_support::SmtpSink;

namespace {

// Names of the client's signals in the order they fired (status texts aside; runs of
// packetSent count once).
struct SignalLog {
    // Each signal name in firing order, with a run of consecutive packetSent kept as one entry.
    QStringList names;
    // Every packetSent pair (bytes sent so far, total), kept in full even where names holds just
    // one entry for the run.
    QList<QPair<qint64, qint64>> packets;

    // The connections have no context object, so the log must not be destroyed while the client
    // can still emit.
    explicit SignalLog(SmtpClient& c) {
        // Makes, for one name, a slot that appends that name; the names are string literals, so
        // the captured pointer stays valid.
        const auto note = [this](const char* name) { return [this, name] { names += name; }; };
        QObject::connect(&c, &SmtpClient::connected, note("connected"));
        QObject::connect(&c, &SmtpClient::disconnected, note("disconnected"));
        QObject::connect(&c, &SmtpClient::hostResolved, note("hostResolved"));
        QObject::connect(&c, &SmtpClient::sendStart, note("sendStart"));
        QObject::connect(&c, &SmtpClient::success, note("success"));
        QObject::connect(&c, &SmtpClient::connectionRequired, note("connectionRequired"));
        QObject::connect(&c, &SmtpClient::connectionFailed, note("connectionFailed"));
        QObject::connect(&c, &SmtpClient::failure, note("failure"));
        QObject::connect(&c, &SmtpClient::invalidHost, note("invalidHost"));
        QObject::connect(&c, &SmtpClient::headerIncomplete, note("headerIncomplete"));
        QObject::connect(&c, &SmtpClient::packetSent, [this](qint64 sent, qint64 total) {
            // Three packets followed by success log as "packetSent", "success", so the expected
            // lists do not depend on how many packets a body needs.
            if (names.isEmpty() || names.last() != "packetSent") names += "packetSent";
            packets += {sent, total};
        });
    }
};

// Every sink test uses the same HELO name and a 3 s timeout; the tests that expect "HELO
// rotator.example" rely on this UserID.
void pointAt(SmtpClient& client, const SmtpSink& sink) {
    client.Host = sink.host();
    client.Port = sink.port();
    client.UserID = "rotator.example";
    client.TimeoutMs = 3000;
}

// Sets sender, display name, subject and recipients; the body is left untouched, so callers set it
// separately.
void address(SmtpClient& client, const QStringList& to) {
    client.PostMessage.FromAddress = "tool@example.com";
    client.PostMessage.FromName = "Spindleway";
    client.PostMessage.Subject = "Rotation Log";
    client.PostMessage.ToAddress = to;
}

// A port nobody listens on right now.
int freePort() {
    // Port 0 lets the system choose a free port; the probe closes when it goes out of scope, so
    // the port is unused afterwards unless another process takes it meanwhile.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A one-connection server on its own thread for misbehaviour the real server won't show: sends
// replies[0] on connect and each further reply after one received line; once the script is used
// up it reads one more line and drops the connection.
class ScriptedServer {
public:
    // Does not return until the worker listens: port.get() waits for set_value, so port() is valid
    // as soon as the server is constructed.
    explicit ScriptedServer(const QList<QByteArray>& replies) {
        std::promise<int> listening;
        std::future<int> port = listening.get_future();
        // listening is captured by reference; the worker touches it only up to set_value, and the
        // constructor waits for that value before returning.
        worker_ = std::thread([this, replies, &listening] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            listening.set_value(server.serverPort());
            // With no client within 5 s the thread ends, and received() stays empty.
            if (!server.waitForNewConnection(5000)) return;
            QTcpSocket* peer = server.nextPendingConnection();
            // Runs replies.size()+1 steps: step 0 only sends, middle steps read a line then reply,
            // the last step only reads. With two replies: send r0, read, send r1, read, drop.
            for (qsizetype i = 0; i <= replies.size(); ++i) {
                if (i > 0) {
                    // Waits for a whole line; after 5 s of silence it stops waiting and records
                    // whatever readLine returns, possibly an empty line.
                    while (!peer->canReadLine())
                        if (!peer->waitForReadyRead(5000)) break;
                    // received() is called from the test thread while this thread appends, hence
                    // the lock.
                    std::lock_guard lock(mutex_);
                    received_ += QString::fromUtf8(peer->readLine()).trimmed();
                }
                if (i < replies.size()) {
                    peer->write(replies[i]);
                    peer->waitForBytesWritten(2000);
                }
            }
            // abort resets the connection without a graceful close, which the client sees as a
            // dropped connection.
            peer->abort();
            delete peer;
        });
        port_ = port.get();
    }
    // Destruction waits until the script has run out or its 5 s waits have expired.
    ~ScriptedServer() { worker_.join(); }

    int port() const { return port_; }
    // Returns a copy taken under the lock, so the caller's list does not change afterwards.
    QStringList received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::thread worker_;
    std::mutex mutex_;
    QStringList received_;
    int port_ = 0;
};

// The server listens on the loopback address only, so the client is pointed at it by number.
void pointAt(SmtpClient& client, const ScriptedServer& server) {
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.UserID = "rotator.example";
    client.TimeoutMs = 3000;
}

// Returns the SmtpError text, or a null QString when the step does not throw; other exception
// types pass through.
QString errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const SmtpError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

}  // namespace

TEST(SmtpClient, DeliversOneMessageWithItsHeadersBodyAndSignalsInOrder) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    address(client, {"admin@example.com", "second@example.org"});
    // The lines starting with a dot, the lone "." among them, exercise dot-stuffing: sent raw, a
    // lone "." would end the DATA section early.
    client.PostMessage.Body = {"! 01/02/2024 - Rotation failed", ".hidden", ".", "", "..two", "last"};

    client.Connect();
    EXPECT_TRUE(client.Connected());
    client.SendMail();
    client.Disconnect();
    EXPECT_FALSE(client.Connected());

    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    const auto& mail = mails[0];
    EXPECT_EQ(mail.helo, "rotator.example");
    EXPECT_EQ(mail.mailFrom, "tool@example.com");
    EXPECT_EQ(mail.recipients, QStringList({"admin@example.com", "second@example.org"}));
    EXPECT_EQ(mail.header("From"), "Spindleway <tool@example.com>");
    EXPECT_EQ(mail.header("To"), "admin@example.com, second@example.org");
    EXPECT_EQ(mail.header("Subject"), "Rotation Log");
    EXPECT_EQ(mail.header("X-Mailer"), "Spindleway SMTP");
    EXPECT_EQ(mail.header("Mime-Version"), "1.0");
    EXPECT_EQ(mail.header("Content-Type"), "text/plain; charset=us-ascii");
    EXPECT_FALSE(mail.header("Date").isEmpty());
    EXPECT_EQ(mail.bodyLines(), client.PostMessage.Body);
    // On the wire a leading dot is doubled; undone by the server, the data shows single dots.
    EXPECT_TRUE(mail.data.contains("\r\n.hidden\r\n.\r\n\r\n..two\r\n"));

    // The whole exchange, several packets included, yields exactly this sequence, with success
    // before disconnected.
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connected", "sendStart", "packetSent", "success",
                                      "disconnected"}));
    ASSERT_FALSE(log.packets.isEmpty());
    // The last packet reports the whole message sent.
    EXPECT_EQ(log.packets.last().first, log.packets.last().second);
    // Waits until the sink has seen the connection close before comparing its event list, which
    // ends with CLOSE.
    ASSERT_TRUE(sink.waitForEvent("CLOSE"));
    EXPECT_EQ(sink.events(),
              QStringList({"CONNECT", "HELO rotator.example", "MAIL tool@example.com", "QUIT", "CLOSE"}));
}

// 400 body lines make the message large enough to go out in more than one packet.
TEST(SmtpClient, LargeBodiesGoOutInPacketsThatAddUp) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    address(client, {"admin@example.com"});
    for (int i = 0; i < 400; ++i) client.PostMessage.Body += QString("line %1 of a long log").arg(i);
    client.Connect();
    client.SendMail();
    ASSERT_GT(log.packets.size(), 1);
    qint64 previous = 0;
    // sent must rise strictly from packet to packet and total stay the same, so the packets add up
    // to the message.
    for (const auto& [sent, total] : log.packets) {
        EXPECT_GT(sent, previous);
        EXPECT_EQ(total, log.packets.last().second);
        previous = sent;
    }
    EXPECT_EQ(log.packets.last().first, log.packets.last().second);
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(sink.messages()[0].bodyLines(), client.PostMessage.Body);
}

TEST(SmtpClient, LineBreaksInsideBodyLinesCannotEndTheMessageEarly) {
    SmtpSink sink;
    SmtpClient client;
    pointAt(client, sink);
    address(client, {"admin@example.com"});
    client.PostMessage.Subject = "Two\r\nBcc: sneaky@example.com";
    // The first line holds CRLF.CRLF followed by a command; passed through raw, it would end the
    // message and start a new transaction.
    client.PostMessage.Body = {"first\r\n.\r\nMAIL FROM:<x@example.com>", "bare\rcr", "bare\n.hidden"};
    client.Connect();
    client.SendMail();
    // The same session still works afterwards: nothing was left half-read.
    client.PostMessage.Body = {"again"};
    client.SendMail();
    client.Disconnect();

    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 2);
    // Every break splits the line (CRLF, bare CR, bare LF), and the lone "." arrives as a line of
    // its own, so it was dot-stuffed and the message did not end there.
    EXPECT_EQ(mails[0].bodyLines(),
              QStringList({"first", ".", "MAIL FROM:<x@example.com>", "bare", "cr", "bare", ".hidden"}));
    // The CRLF in the subject becomes a space, so no separate Bcc header appears.
    EXPECT_EQ(mails[0].header("Subject"), "Two Bcc: sneaky@example.com");
    EXPECT_TRUE(mails[0].header("Bcc").isNull());
    EXPECT_EQ(mails[1].bodyLines(), QStringList({"again"}));
}

TEST(SmtpClient, NonAsciiTextArrivesAsLabelledUtf8) {
    SmtpSink sink;
    SmtpClient client;
    pointAt(client, sink);
    address(client, {"admin@example.com"});
    client.PostMessage.Subject = QString::fromUtf8("Größe");
    client.PostMessage.Body = {QString::fromUtf8("Bild \u00e4\u00f6\u00fc.jpg rotated"), "plain"};
    client.Connect();
    client.SendMail();
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(mails[0].bodyLines(), client.PostMessage.Body);
    const QString subject = mails[0].header("Subject");
    // The form is =?UTF-8?B?...?=; mid(10, size-12) drops the 10-character prefix and the
    // 2-character suffix, leaving the base64 text.
    ASSERT_TRUE(subject.startsWith("=?UTF-8?B?") && subject.endsWith("?="));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(subject.mid(10, subject.size() - 12).toLatin1())),
              QString::fromUtf8("Größe"));
    // Headers themselves stay 7-bit.
    const QByteArray head = mails[0].data.left(mails[0].data.indexOf("\r\n\r\n"));
    // Where char is signed, any byte at or above 0x80 reads as negative, so this catches 8-bit
    // bytes in the headers.
    for (char c : head) EXPECT_GE(c, 0) << "8-bit byte in the headers";
}

TEST(SmtpClient, RefusedRecipientRaisesFailureThrowsAndLeavesTheSessionUsable) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    address(client, {"admin@example.com", "refused@example.com"});
    client.PostMessage.Body = {"text"};
    client.Connect();
    try {
        client.SendMail();
        FAIL() << "no error for a refused recipient";
    } catch (const SmtpError& e) {
        const QString what = e.what();
        EXPECT_TRUE(what.contains("RCPT TO:<refused@example.com>")) << e.what();
        EXPECT_TRUE(what.contains("550")) << e.what();
    }
    // A refused recipient ends with failure after sendStart, with no success, no packetSent and no
    // disconnected.
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connected", "sendStart", "failure"}));
    EXPECT_TRUE(sink.messages().isEmpty());

    // The half-built message was dropped, so the next one goes through on the same connection.
    EXPECT_TRUE(client.Connected());
    // ClearParams empties the recipients and the body before the second message is set up.
    client.ClearParams();
    EXPECT_TRUE(client.PostMessage.ToAddress.isEmpty());
    EXPECT_TRUE(client.PostMessage.Body.isEmpty());
    address(client, {"admin@example.com"});
    client.PostMessage.Body = {"second try"};
    client.SendMail();
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(sink.messages()[0].recipients, QStringList({"admin@example.com"}));
    EXPECT_EQ(sink.messages()[0].bodyLines(), QStringList({"second try"}));
}

TEST(SmtpClient, MissingSenderOrRecipientIsAnIncompleteHeader) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    client.Connect();
    address(client, {});
    EXPECT_THROW(client.SendMail(), SmtpError);
    // A recipient made only of spaces counts as no recipient, like the empty list before it.
    address(client, {"  "});  // an empty recipient edit is no recipient
    EXPECT_THROW(client.SendMail(), SmtpError);
    address(client, {"admin@example.com"});
    client.PostMessage.FromAddress.clear();
    EXPECT_THROW(client.SendMail(), SmtpError);
    // Each of the three attempts emits headerIncomplete and stops before sendStart.
    EXPECT_EQ(log.names.count("headerIncomplete"), 3);
    EXPECT_FALSE(log.names.contains("sendStart"));
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST(SmtpClient, SendingUnconnectedAsksForAConnection) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    address(client, {"admin@example.com"});
    client.PostMessage.Body = {"text"};

    // Nobody answers the request: the send fails without touching the server.
    EXPECT_THROW(client.SendMail(), SmtpError);
    EXPECT_EQ(log.names, QStringList({"connectionRequired"}));
    EXPECT_TRUE(sink.events().isEmpty());

    // A handler that connects lets the send go ahead.
    QObject::connect(&client, &SmtpClient::connectionRequired, &client, [&client] { client.Connect(); });
    log.names.clear();
    client.SendMail();
    EXPECT_EQ(log.names, QStringList({"connectionRequired", "hostResolved", "connected", "sendStart", "packetSent",
                                      "success"}));
    EXPECT_EQ(sink.messages().size(), 1);
}

TEST(SmtpClient, WithoutAUserIdHeloNamesThisMachine) {
    SmtpSink sink;
    SmtpClient client;
    pointAt(client, sink);
    client.UserID.clear();
    client.Connect();
    client.Disconnect();
    // The expected HELO falls back to "localhost" when the machine has no host name; value(1) is
    // the event after CONNECT.
    const QString local = QHostInfo::localHostName().isEmpty() ? "localhost" : QHostInfo::localHostName();
    EXPECT_EQ(sink.events().value(1), "HELO " + local);
}

TEST(SmtpClient, AbortDropsTheConnectionWithoutQuit) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    client.Connect();
    // Abort closes the socket directly: the sink sees CLOSE without QUIT, and no disconnected
    // signal fires.
    client.Abort();
    EXPECT_FALSE(client.Connected());
    ASSERT_TRUE(sink.waitForEvent("CLOSE"));
    EXPECT_FALSE(sink.events().contains("QUIT"));
    EXPECT_FALSE(log.names.contains("disconnected"));
}

TEST(SmtpClient, NoServerOnThePortIsAConnectionFailure) {
    SmtpClient client;
    SignalLog log(client);
    client.Host = "127.0.0.1";
    client.Port = freePort();
    client.TimeoutMs = 3000;
    EXPECT_THROW(client.Connect(), SmtpError);
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connectionFailed"}));
    EXPECT_FALSE(client.Connected());

    log.names.clear();
    // Port 0 cannot be connected to; it fails the same way as the unused port, after the host
    // resolved.
    client.Port = 0;
    EXPECT_THROW(client.Connect(), SmtpError);
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connectionFailed"}));
}

TEST(SmtpClient, UnknownHostIsAnInvalidHost) {
    SmtpClient client;
    SignalLog log(client);
    // The .invalid domain never resolves; both this and an empty host emit invalidHost without
    // hostResolved.
    client.Host = "no-such-host.invalid";
    client.TimeoutMs = 3000;
    EXPECT_THROW(client.Connect(), SmtpError);
    client.Host = "";
    EXPECT_THROW(client.Connect(), SmtpError);
    EXPECT_EQ(log.names, QStringList({"invalidHost", "invalidHost"}));
    EXPECT_FALSE(client.Connected());
}

TEST(SmtpClient, ASilentServerTimesOut) {
    // Accepts the connection (the system does that for a listening socket) but never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    SmtpClient client;
    SignalLog log(client);
    client.Host = "127.0.0.1";
    client.Port = silent.serverPort();
    // A timeout of 300 ms; the elapsed-time check below tells it apart from the default.
    client.TimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    try {
        client.Connect();
        FAIL() << "connected to a server that never greeted";
    } catch (const SmtpError& e) {
        EXPECT_TRUE(QString(e.what()).contains("timed out")) << e.what();
    }
    EXPECT_LT(timer.elapsed(), 6000);  // its own 300 ms, not the default 20 s
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connectionFailed"}));
    EXPECT_FALSE(client.Connected());
}

TEST(SmtpClient, ADroppedConnectionIsAFailure) {
    ScriptedServer server({"220 ready\r\n", "250-one\r\n250 two\r\n"});
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, server);
    address(client, {"admin@example.com"});
    client.Connect();
    const QString error = errorOf([&] { client.SendMail(); });
    EXPECT_TRUE(error.contains("MAIL FROM:<tool@example.com>")) << qPrintable(error);
    EXPECT_TRUE(error.contains("closed")) << qPrintable(error);
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connected", "sendStart", "failure"}));
    // A dropped connection leaves the client unconnected, and failure fires instead of
    // disconnected.
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.received(), QStringList({"HELO rotator.example", "MAIL FROM:<tool@example.com>"}));
}

TEST(SmtpClient, AReplyOfTheWrongClassIsAFailure) {
    // DATA must be answered with 3xx; a 2xx there means the server and we disagree.
    ScriptedServer server({"220 ready\r\n", "250 hello\r\n", "250 sender ok\r\n", "250 rcpt ok\r\n",
                           "250 not really\r\n", "250 reset\r\n"});
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, server);
    address(client, {"admin@example.com"});
    client.Connect();
    const QString error = errorOf([&] { client.SendMail(); });
    EXPECT_TRUE(error.contains("DATA") && error.contains("250 not really")) << qPrintable(error);
    EXPECT_EQ(log.names.last(), "failure");
    EXPECT_FALSE(log.names.contains("success"));
    // Index 4 is the fifth line received, after HELO, MAIL, RCPT and DATA: the client sends RSET
    // once DATA fails.
    EXPECT_EQ(server.received().value(4), "RSET");
}

TEST(SmtpClient, AGreetingThatTurnsUsAwayIsAConnectionFailure) {
    // A 554 greeting is rejected before HELO, so connectionFailed fires rather than failure.
    ScriptedServer server({"554 no service here\r\n"});
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, server);
    const QString error = errorOf([&] { client.Connect(); });
    EXPECT_TRUE(error.contains("554 no service here")) << qPrintable(error);
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connectionFailed"}));
    EXPECT_FALSE(client.Connected());
}

TEST(SmtpClient, ARefusedHeloIsAFailure) {
    ScriptedServer server({"220 ready\r\n", "501-bad name\r\n501 really\r\n"});
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, server);
    const QString error = errorOf([&] { client.Connect(); });
    EXPECT_TRUE(error.contains("501-bad name\n501 really")) << qPrintable(error);
    EXPECT_EQ(log.names, QStringList({"hostResolved", "failure"}));
    EXPECT_FALSE(client.Connected());
}

// What a strict server takes: no line over 998 octets (a longer body line goes quoted-printable),
// encoded words of at most 75 characters that each hold whole UTF-8 characters, and headers and
// a body that a reader decodes back to what was sent, from the server's mailbox file.
struct ServerTakesRow {
    // Row name for the test name and for PrintTo.
    const char* name;
    QString subject;
    QStringList body;
    QStringList to;
    // Compared with the received header; an empty string expects the header to be absent or empty.
    const char* transferEncoding;  // the Content-Transfer-Encoding header, "" for none
};
// gtest prints the row by its name instead of dumping its bytes.
void PrintTo(const ServerTakesRow& row, std::ostream* out) { *out << row.name; }

class SmtpClientServerTakes : public ::testing::TestWithParam<ServerTakesRow> {};

TEST_P(SmtpClientServerTakes, TheMailIsAcceptedAndReadsAsSent) {
    const ServerTakesRow& row = GetParam();
    SmtpSink sink;
    SmtpClient client;
    pointAt(client, sink);
    address(client, row.to);
    client.PostMessage.Subject = row.subject;
    client.PostMessage.Body = row.body;
    client.Connect();
    const QString error = errorOf([&] { client.SendMail(); });
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);

    // Exactly one message must reach the sink, and its refusal text below must be empty.
    const auto mails = sink.everyMessage();
    ASSERT_EQ(mails.size(), 1);
    const auto& mail = mails[0];
    EXPECT_EQ(mail.refusal, "");
    // No raw line may exceed 998 octets; only the first 60 characters of an offending line are
    // printed.
    for (const QByteArray& line : mail.rawLines()) EXPECT_LE(line.size(), 998) << line.left(60).constData() << "...";
    for (const QString& word : mail.encodedWords()) {
        EXPECT_LE(word.size(), 75) << qPrintable(word);
        // Splitting =?UTF-8?B?text?= at '?' gives "=", "UTF-8", "B", the text and "=", so section
        // 3 is the base64 text.
        const QByteArray text = QByteArray::fromBase64(word.section('?', 3, 3).toLatin1());
        // Invalid UTF-8 would not come back the same.
        EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text)
            << "a character split between encoded words: " << qPrintable(word);
    }
    EXPECT_EQ(mail.header("Content-Transfer-Encoding"), QString(row.transferEncoding));
    EXPECT_EQ(mail.decodedSubject, row.subject);
    EXPECT_EQ(mail.decodedBodyLines(), row.body);
    EXPECT_EQ(mail.recipients, row.to);
}

// Repeats piece and cuts the result to the given length: repeated("ab", 5) gives "ababa".
QString repeated(const QString& piece, int characters) {
    QString text;
    while (text.size() < characters) text += piece;
    return text.left(characters);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmtpClientServerTakes,
    ::testing::Values(
        ServerTakesRow{"LineOf1200Characters",
                       "Rotation Log",
                       // '=' and a line-opening dot must survive the encoding, a trailing space too.
                       {"! 01/02/2024 - first", ". " + repeated("Site = Garden, ", 1200) + " ", "last"},
                       {"admin@example.com"},
                       "quoted-printable"},
        // The encoding breaks the line after the 75 y's, so "From " opens a line of the mailbox.
        ServerTakesRow{"FromOpensALineOfTheEncoding",
                       "Rotation Log",
                       {repeated("y", 75) + "From here" + repeated(" z", 1000)},
                       {"admin@example.com"},
                       "quoted-printable"},
        ServerTakesRow{
            "LineOf998OctetsStaysAsItIs", "Rotation Log", {repeated("g", 998), "next"}, {"admin@example.com"}, ""},
        // 39 octets end inside the tenth of these four-octet characters.
        ServerTakesRow{"FourOctetCharactersInTheSubject",
                       repeated(QString::fromUtf8("\U0001F600"), 60),
                       {"text"},
                       {"admin@example.com"},
                       ""},
        ServerTakesRow{"SubjectOf1200Characters", repeated("Rotation Log ", 1200), {"text"}, {"admin@example.com"}, ""},
        ServerTakesRow{"FortyRecipients",
                       "Rotation Log",
                       {"text"},
                       [] {
                           // Each address is about 52 characters, so 40 of them make a To header
                           // far longer than 998 octets unless it is folded.
                           QStringList to;
                           for (int i = 0; i < 40; ++i)
                               to += QString("administrator.of.site.number.%1@galleries.example.com").arg(i);
                           return to;
                       }(),
                       ""}),
    [](const ::testing::TestParamInfo<ServerTakesRow>& info) { return std::string(info.param.name); });

TEST(SmtpClient, EveryMessageCarriesADateAndAMessageIdOfItsOwn) {
    SmtpSink sink;
    SmtpClient client;
    pointAt(client, sink);
    address(client, {"admin@example.com"});
    client.PostMessage.Body = {"text"};
    client.Connect();
    client.SendMail();
    // Both messages are sent in the same second from the same process, so something other than
    // time and pid must keep their Message-IDs apart.
    client.SendMail();  // at once, in the same second and process
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 2);
    // Message-ID as four dot- and @-separated fields: 17 digits, a decimal number, a hex number
    // and a host name, all in angle brackets.
    static const QRegularExpression form("^<([0-9]{17})\\.([0-9]+)\\.([0-9a-f]+)@([A-Za-z0-9.-]+)>$");
    for (const auto& mail : mails) {
        EXPECT_FALSE(mail.header("Date").isEmpty());
        const QRegularExpressionMatch id = form.match(mail.header("Message-ID"));
        ASSERT_TRUE(id.hasMatch()) << qPrintable(mail.header("Message-ID"));
        // The second field must equal this process's id.
        EXPECT_EQ(id.captured(2).toLongLong(), QCoreApplication::applicationPid());
        // The host part is compared only when the machine reports a host name.
        if (!QHostInfo::localHostName().isEmpty()) EXPECT_EQ(id.captured(4), QHostInfo::localHostName());
    }
    EXPECT_NE(mails[0].header("Message-ID"), mails[1].header("Message-ID"));
}

TEST(SmtpClient, AnAddressLongerThanAnSmtpPathIsRefusedBeforeAnythingIsSent) {
    SmtpSink sink;
    SmtpClient client;
    SignalLog log(client);
    pointAt(client, sink);
    // 255 octets: one over what RFC 5321 lets a path hold, so the From and To lines stay short.
    address(client, {QString(243, 'a') + "@example.com"});
    client.Connect();
    const QString error = errorOf([&] { client.SendMail(); });
    EXPECT_TRUE(error.startsWith("Not a usable e-mail address: aaa")) << qPrintable(error);
    // failure comes without sendStart, so the address is rejected before any part of the
    // transaction is sent.
    EXPECT_EQ(log.names, QStringList({"hostResolved", "connected", "failure"}));
    // everyMessage stays empty as well: nothing reached the sink, refused or not.
    EXPECT_TRUE(sink.everyMessage().isEmpty());
}
