/*
 * Builds the tray tooltip as newline-joined lines: the title, the last check time, then one line
 * for each mailbox.
 */
#include "app/tray_tooltip.h"

#include "app/startup.h"
#include "settings/catalogue_texts.h"

#include <QLocale>

QString trayToolTip(const CheckReport& report, const LanguageCatalogue& catalogue) {
    QStringList lines{ApplicationTitle};
    // The time line appears only once a check has set the report time, in the locale's short
    // format.
    if (report.time.isValid())
        lines << catalogue.text(Texts::Tray::LastCheck) + QStringLiteral(": ") +
                     QLocale().toString(report.time.time(), QLocale::ShortFormat);
    for (const MailboxCheck& mailbox : report.mailboxes) {
        QString line = mailbox.name + QStringLiteral(": ") +
                       (mailbox.failure.isEmpty()
                            ? QString::number(mailbox.count()) + u' ' + catalogue.text(Texts::Menu::messages)
                            : mailbox.failure);
        if (!mailbox.note.isEmpty()) line += QStringLiteral(" (") + mailbox.note + u')';
        lines << line;
    }
    return lines.join(u'\n');
}
