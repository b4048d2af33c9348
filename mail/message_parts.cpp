#include "mail/message_parts.h"

#include "mail/mail_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

AttachmentPart::AttachmentPart() = default;
AttachmentPart::~AttachmentPart() = default;

QIODevice& AttachmentPart::createStorage() {
    // QTemporaryFile creates the file with owner-only access and removes it when destroyed.
    // Qt gives no temporary folder when TMPDIR names a missing one; creating
    // the file there must then fail, not fall back to the root folder.
    QString folder = QDir::tempPath();
    if (folder.isEmpty()) folder = qEnvironmentVariable("TMPDIR");
    const QString pattern = folder + QStringLiteral("/pendrake-attachment-XXXXXX");
    file_ = std::make_unique<QTemporaryFile>(pattern);
    if (!file_->open()) {
        const QString reason = file_->errorString();
        file_.reset();
        throw FileCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(pattern, reason));
    }
    return *file_;
}

void AttachmentPart::finishStorage() {
    if (!file_) return;
    file_->close();
    if (!QFile::exists(file_->fileName())) blocked = true;
}

QString AttachmentPart::storedPathName() const { return file_ ? file_->fileName() : QString(); }
