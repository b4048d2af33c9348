#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "reader/reader_pass.h"

// What --list and --read share: the settings, the language and a reader
// context whose session log is collected for the printed result.
class WindowlessReader {
public:
    // Throws NoMailboxError when the data folder holds no mailbox.
    explicit WindowlessReader(const QString& dataDir);

    // Prints `result` with the collected log added as "log".
    void print(QJsonObject result) const;
    // The same with `lines` added as the array `linesKey`.
    void print(QJsonObject result, const QString& linesKey, const QStringList& lines) const;

    const SettingsStore& settings() const { return *settings_; }
    const LanguageCatalogue& catalogue() const { return catalogue_; }
    // What the passes warned of so far, without "Warning: ".
    const QStringList& warnings() const { return state_.warnings; }
    ReaderContext& context() { return context_; }

private:
    std::unique_ptr<SettingsStore> settings_;
    LanguageCatalogue catalogue_;
    ReaderState state_;
    QJsonArray log_;
    ReaderContext context_;
};
