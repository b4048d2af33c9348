// pendrake --list: the reader's listing pass without a window, printed as JSON.
#include "app/command_modes.h"
#include "app/windowless_reader.h"
#include "mail/date_parser.h"
#include "reader/listing_pass.h"

namespace {
// The row's date as UTC in ISO 8601, for programs; none for a message without a usable Date header.
QJsonValue utcDate(const QDateTime& date) {
    if (!date.isValid() || date == emptyDate()) return {};
    return date.toUTC().toString(Qt::ISODate);
}
}  // namespace

int runListCommand(const CommandLine& line) {
    WindowlessReader reader(line.dataDir);
    ListingPass pass(reader.context());
    QJsonArray rows;
    pass.rowListed = [&rows](const ReaderRow& row) {
        rows.append(QJsonObject{{"number", row.number},
                                {"mailbox", row.mailbox},
                                {"subject", row.subject},
                                {"from", row.from},
                                {"size", row.size},
                                {"date", row.date},
                                {"time", row.time},
                                {"messageId", row.messageId},
                                {"bytes", row.bytes},
                                {"dateUtc", utcDate(row.dateTime)}});
    };
    const ListingTotals totals = pass.run();
    reader.print({{"rows", rows}, {"status", listingStatus(totals, !rows.isEmpty(), reader.catalogue())}});
    return reader.warnings().isEmpty() ? 0 : 1;
}
