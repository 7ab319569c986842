// Players drop their own catalogues into the game, so any bytes at all must
// either load as a catalogue or be refused, without a crash, a hang or a
// sanitizer report, and a loaded catalogue must answer lookups.
// Seeds: tests/fixtures/po; dictionary: fuzz/po.dict.
#include <QByteArray>
#include <QString>

#include "platform/po_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto catalogue = platform::PoCatalogue::parse(text, &error);
    if (!catalogue) {
        if (error.isEmpty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    (void)catalogue->lookup(QStringLiteral("Back"));
    (void)catalogue->lookup(QStringLiteral("Back"), QStringLiteral("button"));
    (void)catalogue->header_field(QStringLiteral("Language"));
    return 0;
}
