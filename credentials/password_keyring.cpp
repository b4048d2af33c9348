/*
 * Reads, writes and removes mailbox passwords through QtKeychain jobs, keyed by the case-folded
 * mailbox name under ServiceName. runJob runs each job inside the shared EventWait. On a timeout
 * or a cancel the error stays OtherError and only the detail text tells the reason. The public
 * methods treat NoError as success; other errors are logged with the detail and turn into a
 * CredentialError whose message comes from the catalogue.
 */
#include "credentials/password_keyring.h"

#include "credentials/credential_error.h"
#include "settings/catalogue_texts.h"

#include <qt6keychain/keychain.h>

namespace {

// Case folding makes "Work" and "WORK" share one entry.
QString keyFor(const QString& mailbox) { return mailbox.toCaseFolded(); }

struct JobResult {
    // Stays OtherError when the job never reports back within the wait.
    QKeychain::Error error = QKeychain::OtherError;
    QString detail;
    QString password;
};

// Runs the job and waits for it. A job that outlives the wait deletes itself when it ends.
JobResult runJob(QKeychain::Job* job, EventWait& wait, int timeLimitMs) {
    JobResult result;
    const EventWait::Outcome outcome = wait.run(timeLimitMs, [&](QObject& scope, const std::function<void()>& done) {
        // With `scope` as context, this handler cannot run after runJob has returned and `result`
        // is gone.
        QObject::connect(job, &QKeychain::Job::finished, &scope, [&result, done](QKeychain::Job* finished) {
            result.error = finished->error();
            result.detail = finished->errorString();
            // Only read jobs carry a password; write and delete jobs leave it empty.
            if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) result.password = read->textData();
            done();
        });
        job->start();
    });
    // This detail is used only in the warning that callers log.
    if (outcome == EventWait::Outcome::TimedOut) result.detail = QStringLiteral("no answer in time");
    else if (outcome == EventWait::Outcome::Cancelled) result.detail = QStringLiteral("cancelled");
    return result;
}

}  // namespace

PasswordKeyring::PasswordKeyring(const LanguageCatalogue& catalogue, EventWait& wait)
    : catalogue_(catalogue), wait_(wait) {}

QString PasswordKeyring::read(const QString& mailbox) {
    auto* job = new QKeychain::ReadPasswordJob(ServiceName);
    job->setKey(keyFor(mailbox));
    const JobResult result = runJob(job, wait_, timeLimitMs);
    // A locked keyring whose prompt was dismissed is not treated as this success case; it answers
    // with EntryNotFound below.
    if (result.error == QKeychain::NoError) return result.password;
    // A locked keyring whose unlock prompt was dismissed answers as one without the entry.
    if (result.error == QKeychain::EntryNotFound) throw CredentialError(catalogue_.text(Texts::Mailbox::KeyringLockedOrEmpty));
    qWarning("Pendrake: the desktop keyring did not give the password of %s: %s", qPrintable(mailbox),
             qPrintable(result.detail));
    throw CredentialError(catalogue_.text(Texts::Mailbox::KeyringUnavailable));
}

void PasswordKeyring::write(const QString& mailbox, const QString& password) {
    auto* job = new QKeychain::WritePasswordJob(ServiceName);
    job->setKey(keyFor(mailbox));
    job->setTextData(password);
    const JobResult result = runJob(job, wait_, timeLimitMs);
    if (result.error == QKeychain::NoError) return;
    qWarning("Pendrake: the desktop keyring did not take the password of %s: %s", qPrintable(mailbox),
             qPrintable(result.detail));
    throw CredentialError(catalogue_.text(Texts::Mailbox::KeyringUnavailable));
}

void PasswordKeyring::remove(const QString& mailbox) {
    auto* job = new QKeychain::DeletePasswordJob(ServiceName);
    job->setKey(keyFor(mailbox));
    const JobResult result = runJob(job, wait_, timeLimitMs);
    // Unlike read(), a missing entry counts as success here.
    if (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound) return;
    qWarning("Pendrake: the desktop keyring did not remove the password of %s: %s", qPrintable(mailbox),
             qPrintable(result.detail));
    throw CredentialError(catalogue_.text(Texts::Mailbox::KeyringUnavailable));
}
