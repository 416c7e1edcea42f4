#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// SMS-SUBMIT and SMS-DELIVER PDUs as the hexadecimal text a modem takes and lists in PDU mode,
// and the small text tests the senders and composers share.

struct TSM_PARAM
{
    QString ServiceCentre;        // read from the phone; never written into a PDU
    QString Number;               // digits, optionally with a leading "+"
    QString ProtocolId = QStringLiteral("00");
    QString CodingScheme = QStringLiteral("00"); // "00" GSM 7-bit, "08" UCS2
    QString TimeStamp;            // yy-MM-dd hh:mm:ss of a received message
    QString UserText;
    QString ValidityPeriod = QStringLiteral("A7"); // relative, 24 hours
};

struct SubmitPdu
{
    QString pdu;    // "00" (the modem's own service centre) and the TPDU
    int length = 0; // TPDU octets: the number that follows at+cmgs=
};

// Reference 0 sends no concatenation header (total 1, part 1); otherwise reference, total and
// part go into the header of every part, 7-bit as well as UCS2. Text that the GSM alphabet
// cannot hold goes as UCS2 even when "00" was asked for. Empty when the number is not digits,
// the text does not fit one PDU, or the concatenation values are out of range.
std::optional<SubmitPdu> EncodeSubmitPdu(TSM_PARAM param, int reference, int total, int part);

// The concatenation header of one part of a long message (8- or 16-bit reference).
struct Concatenation
{
    int reference = 0;
    bool wideReference = false;
    int total = 1;
    int part = 1;
};

// Reads the last length octets of the listed line as an SMS-DELIVER and fills Number,
// TimeStamp and UserText. False and nothing filled for anything malformed or not a deliver;
// false with Number and TimeStamp filled for a coding other than 7-bit or UCS2. A part of a
// long message fills concatenation when given; a message without a usable header leaves it nullopt.
bool DecodeDeliverPdu(TSM_PARAM &param, QStringView line, int length,
                      std::optional<Concatenation> *concatenation = nullptr);

// The TPDU length of a "+CMGL: index,stat,alpha,length" header line.
std::optional<int> ParseCmglLength(QStringView header);

QString EncodeUcs2Hex(QStringView text);
// Stops at the first code unit 0; empty for anything but whole groups of four hex digits.
std::optional<QString> DecodeUcs2Hex(QStringView hex);

// Packed GSM 7-bit septets; empty when a character is in neither GSM table.
std::optional<QString> Encode7bit(QStringView text);
// Unpacks every whole septet of the octets; a zero septet that only fills the last octet is dropped.
std::optional<QString> Decode7bit(QStringView hex);

QString InvertNumbers(QStringView number);
QString DecodeNumbers(QStringView semiOctets);
QString DecodeTimeStamp(QStringView stamp);

// True when the text cannot be written in the GSM 7-bit alphabet, so it goes as UCS2 under the
// 70/67 rule instead of the 160/153 one.
bool HasWideChar(QStringView text);

// Cuts a message into the parts that are sent: one part when it fits (160 septets or 70 UTF-16
// units), else parts of 153 septets or 67 units; an escape pair or a surrogate pair is never cut.
QStringList SplitSmsParts(QStringView text);

// The field from position (1-based) up to the next separator or the end, trimmed; position
// moves past the separator.
QString NextField(QStringView text, QChar separator, int &position);
