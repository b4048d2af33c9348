#include "mail/socket_address.h"

#include <gtest/gtest.h>

namespace {

// What a PopServer value spells: an address (how it is written back, whether
// it is on this machine), or a name to look up.
TEST(SocketAddressTest, AddressLiteralsOfBothFamilies) {
    const struct {
        const char* host;
        const char* address;  // empty: no address, a name
        bool loopback;
    } cases[] = {
        {"192.0.2.25", "192.0.2.25:110", false},
        {"127.8.9.10", "127.8.9.10:110", true},
        {"2001:db8::25", "[2001:db8::25]:110", false},
        {"[2001:DB8:0:0:0:0:0:25]", "[2001:db8::25]:110", false},
        {"::1", "[::1]:110", true},
        {"[::1]", "[::1]:110", true},
        {"::ffff:127.0.0.2", "[::ffff:127.0.0.2]:110", true},
        {"fe80::1%lo", "[fe80::1%lo]:110", false},
        {"mail.example.org", "", false},
        {"localhost", "", false},
        {"127.1", "", false},  // shortened IPv4 forms are names' digits
        {"10", "", false},
        {"[192.0.2.25]", "", false},
        {"[::1", "", false},
        {"::1]", "", false},
        {"[[::1]]", "", false},
        {"[::1]:110", "", false},
        {"2001:db8::25::1", "", false},
        {"2001:db8::g", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto address = SocketAddress::fromLiteral(QString::fromLatin1(c.host), 110);
        EXPECT_EQ(address ? address->text() : QString(), QString::fromLatin1(c.address));
        EXPECT_EQ(isAddressLiteral(QString::fromLatin1(c.host)), address.has_value());
        if (address) {
            EXPECT_EQ(address->isLoopback(), c.loopback);
        }
    }
    EXPECT_FALSE(isAddressLiteral(QStringLiteral("::1") + QChar(0) + QStringLiteral("evil")));
}

}  // namespace
