// pendrake --list: the reader's listing pass without a window, printed as JSON.
#include "app/command_modes.h"
#include "app/windowless_reader.h"
#include "ui/reader/listing_pass.h"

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
                                {"messageId", row.messageId}});
    };
    const ListingTotals totals = pass.run();
    reader.print({{"rows", rows}, {"status", listingStatus(totals, !rows.isEmpty(), reader.catalogue())}});
    return 0;
}
