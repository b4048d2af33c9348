#include "mail/message_parts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

TIdAttachment::TIdAttachment() = default;
TIdAttachment::~TIdAttachment() = default;

QIODevice& TIdAttachment::CreateStorage() {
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
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(pattern, reason));
    }
    return *file_;
}

void TIdAttachment::FinishStorage() {
    if (!file_) return;
    file_->close();
    if (!QFile::exists(file_->fileName())) AttachmentBlocked = true;
}

QString TIdAttachment::StoredPathName() const { return file_ ? file_->fileName() : QString(); }
