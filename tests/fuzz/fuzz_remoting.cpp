// The message decoder on arbitrary bytes: it either returns a message that
// encodes again to an equal message, or throws ProtocolError.
#include "service0.h"
#include "wire.h"

#include <cstdint>
#include <cstdlib>

using namespace flotar::remoting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), qsizetype(size));
    Message m;
    try {
        m = decodeFrame(frame);
    } catch (const ProtocolError &) {
        return 0;
    }
    // Whatever decoded must survive a second round in both forms.
    for (bool compress : {false, true}) {
        Message again = decodeFrame(encodeFrame(m, compress));
        if (again.kind != m.kind || again.operation != m.operation || again.params.size() != m.params.size()
            || again.exceptionMessage != m.exceptionMessage)
            std::abort();
    }
    // The server-side check must not crash on it either.
    try {
        checkService0Request(m);
    } catch (const ProtocolError &) {
    }
    return 0;
}
