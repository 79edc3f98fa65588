// Feeds arbitrary bytes to the packet and XML readers. A packet that loads
// must also survive the cursor, a sort, a filter and a write-read round trip.
#include "clientdataset.h"

#include <cstddef>
#include <cstdint>

using namespace flotar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TClientDataSet ds;
    QString err;
    if (ds.LoadFromPacket(bytes, &err)) {
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                (void)ds.Fields(i)->DisplayText();
        if (ds.FieldCount() > 0) {
            // A packet's field name may hold ";" or blanks: such a name cannot
            // stand in a field list, and the dataset says so by an exception.
            try {
                ds.SetIndexFieldNames(ds.Fields(0)->FieldName());
            } catch (const EDatabaseError &) {
            }
            ds.SetFilter(QLatin1Char('[') + ds.Fields(0)->FieldName() + QStringLiteral("] is not null"));
            ds.SetFiltered(true);
        }
        TClientDataSet again;
        if (!again.LoadFromPacket(ds.SaveToPacket(), &err))
            __builtin_trap();
        TClientDataSet xml;
        (void)xml.LoadFromXml(ds.SaveToXml(), &err);
    }
    TClientDataSet x;
    (void)x.LoadFromXml(bytes, &err);
    return 0;
}
