#include "mail/message_parts.h"

#include "mail/mail_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString FilePrefix = QStringLiteral("pendrake-attachment-");

// Qt gives no temporary folder when TMPDIR names a missing one; creating
// a file there must then fail, not fall back to the root folder.
QString temporaryFolder() {
    const QString folder = QDir::tempPath();
    return folder.isEmpty() ? qEnvironmentVariable("TMPDIR") : folder;
}

bool processRuns(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }
}  // namespace

AttachmentPart::AttachmentPart() = default;

AttachmentPart::~AttachmentPart() {
    file_.reset();
    if (!path_.isEmpty()) QFile::remove(path_);
}

QIODevice& AttachmentPart::createStorage() {
    const QString pattern = temporaryFolder() + u'/' + FilePrefix + QString::number(getpid()) + QStringLiteral("-XXXXXX");
    QByteArray name = QFile::encodeName(pattern);
    // mkostemp creates the file for this user alone (0600), never over an existing one.
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        throw FileCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(pattern, QString::fromLocal8Bit(std::strerror(errno))));
    path_ = QFile::decodeName(name);
    file_ = std::make_unique<QFile>();
    file_->open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    return *file_;
}

// Closed at once, so a message of a thousand attachments holds no thousand descriptors.
void AttachmentPart::finishStorage() {
    if (!file_) return;
    size = file_->pos();
    file_.reset();
    if (!QFile::exists(path_)) blocked = true;
}

void removeLeftAttachmentFiles() {
    const QDir folder(temporaryFolder());
    for (const QString& name : folder.entryList({FilePrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView rest = QStringView(name).sliced(FilePrefix.size());
        bool ok = false;
        const qsizetype dash = rest.indexOf(u'-');
        const pid_t pid = dash > 0 ? rest.first(dash).toInt(&ok) : 0;
        if (!ok || pid <= 0 || processRuns(pid)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat info {};
        if (lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid())
            unlink(path.constData());
    }
}
