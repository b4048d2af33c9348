/*
 * Implements the base every reader pass builds on. runWithConnection sets the mode and the reading
 * flag, owns one MailboxConnection for the length of the pass, and then closes it and returns to
 * idle. attempt runs a single protocol step and turns a MailError into a warning. Each warning
 * goes both into ReaderState and into the session log.
 */
#include "reader/reader_pass.h"

#include "mail/mail_error.h"
#include "settings/catalogue_texts.h"
#include "reader/failure_text.h"
#include "reader/mailbox_connection.h"
#include "reader/reader_formats.h"

ReaderPass::ReaderPass(ReaderContext& context) : context_(context), state_(context.state) {}

ReaderPass::~ReaderPass() = default;

void ReaderPass::abandonConnection() {
    // connection_ is null outside runWithConnection, so a Cancel that arrives between passes does
    // nothing.
    if (connection_) connection_->abandon();
}

void ReaderPass::logEvent(const QString& mailbox, const QString& event) {
    context_.appendLog(timeText(context_.now()) + u' ' + mailbox + QStringLiteral(": ") + event);
}

void ReaderPass::logWarning(const QString& text) {
    state_.warnings.append(text);
    context_.appendLog(context_.catalogue.text(Texts::Buttons::Warning) + QStringLiteral(": ") + text);
}

void ReaderPass::processMessages() {
    if (context_.processMessages) context_.processMessages();
}

bool ReaderPass::attempt(const QString& mailbox, const std::function<void()>& step) {
    state_.error = false;
    try {
        step();
    } catch (const MailError& e) {
        logWarning(failureOf(mailbox, e));
        state_.error = true;
    }
    // The flag is read back after the step, so a step that sets state_.error itself also counts as
    // a failure.
    return !state_.error;
}

void ReaderPass::runWithConnection(ReaderMode mode, const std::function<void(MailboxConnection&)>& pass) {
    state_.mode = mode;
    state_.reading = true;
    connection_ = std::make_unique<MailboxConnection>(context_.settings, context_.catalogue);
    try {
        pass(*connection_);
    } catch (const std::exception& e) {
        logWarning(failureText(QString::fromStdString(e.what())));
        state_.error = true;
        // Leave without QUIT: what the session marked for deletion stays on the server.
        connection_->abandon();
    }
    // This runs after the catch as well, so on failure close comes after abandon.
    connection_->close();
    connection_.reset();
    state_.mode = ReaderMode::Idle;
    state_.reading = false;
}
