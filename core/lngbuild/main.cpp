// lngbuild: turns the text source of a language table (lngtable.h,
// ReadLngSource) into the table's file in the dataset's binary format.
//   lngbuild <source.tsv> <lng.cds>
// Exits with 1 and the reason (the line of the source) when the source is
// not sound; the output file is then left as it was.
#include "clientdataset.h"
#include "lngtable.h"

#include <QFile>

#include <cstdio>

using namespace flotar;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lngbuild <source.tsv> <lng.cds>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lngbuild: %s: %s\n", qPrintable(source), qPrintable(in.errorString()));
        return 1;
    }
    TClientDataSet lng(QStringLiteral("LNG"));
    DefineLngFields(lng);
    lng.CreateDataSet();
    QString err;
    if (!ReadLngSource(in.readAll(), lng, &err)) {
        std::fprintf(stderr, "lngbuild: %s: %s\n", qPrintable(source), qPrintable(err));
        return 1;
    }
    lng.MergeChangeLog();
    if (!lng.SaveToFile(target, false, &err)) {
        std::fprintf(stderr, "lngbuild: %s: %s\n", qPrintable(target), qPrintable(err));
        return 1;
    }
    return 0;
}
