#pragma once
#include "clientdataset.h"

#include <QByteArray>
#include <cstring>

// Bytes written by hand, little-endian, for fixtures that do not come from
// the writer under test.
struct Bytes
{
    QByteArray b;
    Bytes &u8(int v) { b.append(char(v)); return *this; }
    Bytes &u16(int v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
    Bytes &u32(quint32 v) { u16(int(v & 0xFFFF)); return u16(int(v >> 16)); }
    Bytes &f64(double d) { char t[8]; std::memcpy(t, &d, 8); b.append(t, 8); return *this; }
    Bytes &raw(const QByteArray &x) { b.append(x); return *this; }
    Bytes &name(const char *s) { u8(int(std::strlen(s))); b.append(s); return *this; }
    Bytes &header(int fields, quint32 records) {
        raw(QByteArray("\x96\x19\xE0\xBD", 4)).u32(1).u32(18).u16(fields).u32(records).u32(3).u16(0);
        return *this;
    }
};
