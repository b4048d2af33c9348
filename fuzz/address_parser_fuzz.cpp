#include "fuzz_input.h"
#include "mail/address_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    TIdEMailAddressList list;
    ParseAddressList(text, list);
    ParseAddress(text);
    UnquoteName(text);
    return 0;
}
