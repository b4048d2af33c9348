#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A tiny server on a loopback address (127.0.0.1 unless the test names
// another, "::1" for IPv6) for protocol corner cases a real server will not produce. It accepts one connection and plays its script step by step;
// it records every line the client sent, however many arrive together. After the last step it keeps
// reading (and recording) until the client closes, so a script that ends
// early is a server that never answers again.
//
//   ScriptedPop3Server server({Send("+OK ready\r\n"), Reply("+OK 2 320\r\n"), Close()});
//   ... connect a client to server.port() ...
//   EXPECT_EQ(server.received(), QStringList({"STAT"}));
class ScriptedPop3Server {
public:
    struct Step {
        int readLines = 1;      // wait for this many client lines first (more than one: pipelined commands)
        int delayMs = 0;        // then pause
        QByteArray bytes;       // then send these bytes
        bool close = false;     // then close the connection
        bool endless = false;   // repeat the step until the client closes
        // Answers the line read instead of `bytes`; an empty answer closes the connection.
        std::function<QByteArray(const QString& line)> answer;
    };
    // Sends `bytes` after reading one client line.
    static Step reply(const QByteArray& bytes) { return {1, 0, bytes, false, false, {}}; }
    // Sends `bytes` without waiting for the client (a greeting), after `delayMs`.
    static Step send(const QByteArray& bytes, int delayMs = 0) { return {0, delayMs, bytes, false, false, {}}; }
    // Sends `bytes` once `lines` client lines have arrived: a client that waits
    // for each reply before its next command never gets it.
    static Step replyAfter(int lines, const QByteArray& bytes) { return {lines, 0, bytes, false, false, {}}; }
    // Closes the connection after reading one client line (`readLine`) or at once.
    static Step close(bool readLine = true) { return {readLine, 0, {}, true, false, {}}; }
    // Repeats the step until the client closes: with `readLine` the same reply
    // to every command, without it a reply that never ends or, with `delayMs`,
    // a server that trickles.
    static Step endlessly(const QByteArray& bytes, bool readLine = true, int delayMs = 0) {
        return {readLine, delayMs, bytes, false, true, {}};
    }

    // Answers every client line with answer(line) until the client closes, or
    // closes when the answer is empty: a server that knows its mailbox.
    static Step answering(std::function<QByteArray(const QString& line)> answer) {
        return {1, 0, {}, false, true, std::move(answer)};
    }

    explicit ScriptedPop3Server(QList<Step> script, const QString& address = QStringLiteral("127.0.0.1"));
    ~ScriptedPop3Server();
    ScriptedPop3Server(const ScriptedPop3Server&) = delete;
    ScriptedPop3Server& operator=(const ScriptedPop3Server&) = delete;

    quint16 port() const { return port_; }
    // The lines the client sent so far, without their CR LF (once the client
    // has closed, bytes after its last line end count as one more line).
    QStringList received() const;
    // Waits until the client has closed (or the server closed) and returns every line sent.
    QStringList receivedWhenDone();

private:
    void run();
    bool readLine(int client);
    // Sends all of `bytes`; false once the client is gone or the server stops.
    bool sendAll(int client, const QByteArray& bytes);

    QList<Step> script_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    QStringList received_;
    QByteArray pending_;
    std::atomic<bool> stopping_{false};
};

// A loopback port that refuses connections: bound once, then released.
quint16 refusingPort();
