// tavoli_pxread <table.db> [<memo.mb>]
//
// Writes the rows of a Paradox table to stdout as JSON lines, for the program to import. It runs
// as a process of its own because pxlib can crash or loop for ever on a damaged file, and the
// program must outlive that.
//
// Output: {"fields":[["name","kind"],...]}, then one array of values per row, then {"end":rows}.
// Kinds: int, real, bool, date (days of the Paradox calendar), timestamp (milliseconds of it),
// text (the raw bytes in base64), other (always null). Exit status 0 only after the end line.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

// pxlib's header declares C functions without a C++ guard.
extern "C" {
#include <paradox.h>
}

namespace {

const char *kindOf(int fieldType)
{
    switch (fieldType) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return "int";
    case pxfNumber:
    case pxfCurrency:
        return "real";
    case pxfLogical:
        return "bool";
    case pxfDate:
        return "date";
    case pxfTimestamp:
        return "timestamp";
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return "text";
    default:
        return "other";
    }
}

bool holdsBytes(int fieldType)
{
    switch (fieldType) {
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfBCD:
    case pxfBytes:
    case pxfGraphic:
    case pxfOLE:
        return true;
    default:
        return false;
    }
}

QJsonValue jsonOf(const pxval_t *value, int fieldType)
{
    if (!value || value->isnull)
        return QJsonValue::Null;
    switch (fieldType) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
        return qint64(value->value.lval);
    case pxfLogical:
        return value->value.lval != 0;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        // JSON has no NaN or infinity; such a value is as good as none.
        return std::isfinite(value->value.dval) ? QJsonValue(value->value.dval) : QJsonValue(QJsonValue::Null);
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        if (!value->value.str.val || value->value.str.len < 0)
            return QJsonValue::Null;
        return QString::fromLatin1(QByteArray(value->value.str.val, value->value.str.len).toBase64());
    default:
        return QJsonValue::Null;
    }
}

void writeLine(const QJsonDocument &document)
{
    const QByteArray line = document.toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

struct Document {
    pxdoc_t *doc = PX_new();
    bool opened = false;
    ~Document()
    {
        if (!doc)
            return;
        if (opened)
            PX_close(doc);
        PX_delete(doc);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tavoli_pxread <table.db> [<memo.mb>]\n", stderr);
        return 2;
    }
    // pxlib frees nothing on a failed open: the document is deleted on every way out.
    Document document;
    pxdoc_t *doc = document.doc;
    if (!doc || PX_open_file(doc, argv[1]) < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    document.opened = true;
    if (argc == 3 && PX_set_blob_file(doc, argv[2]) < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }

    const int fieldCount = PX_get_num_fields(doc);
    const pxfield_t *fields = PX_get_fields(doc);
    QJsonArray header;
    for (int f = 0; f < fieldCount; ++f)
        header.append(QJsonArray{QString::fromLatin1(fields[f].px_fname), QString::fromLatin1(kindOf(fields[f].px_ftype))});
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("fields"), header}}));

    const int recordCount = PX_get_num_records(doc);
    for (int r = 0; r < recordCount; ++r) {
        pxval_t **values = PX_retrieve_record(doc, r);
        if (!values) {
            std::fprintf(stderr, "cannot read record %d\n", r + 1);
            return 1;
        }
        QJsonArray row;
        for (int f = 0; f < fieldCount; ++f) {
            pxval_t *value = values[f];
            row.append(jsonOf(value, fields[f].px_ftype));
            if (!value)
                continue;
            if (!value->isnull && holdsBytes(value->type) && value->value.str.val)
                doc->free(doc, value->value.str.val);
            FREE_PXVAL(doc, value);
        }
        doc->free(doc, values);
        writeLine(QJsonDocument(row));
    }
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("end"), qMax(recordCount, 0)}}));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
