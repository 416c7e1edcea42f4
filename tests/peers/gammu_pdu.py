#!/usr/bin/python3
"""The other side of the SMS PDU codec: gammu's own encoder and decoder.

Reads a JSON list of requests on stdin and writes a JSON list of answers on stdout.
  {"decode": "<hex PDU with its service-centre octets>"}
      -> {"type", "number", "text", "coding", "udh", "reference", "part", "total"}
  {"deliver": {"number", "text", "coding": "Default"|"Unicode", "time": "yyyy-mm-dd hh:mm:ss",
               "reference", "part", "total", "wide" (optional: a part of a long message,
               "wide" for a 16-bit reference)}}
      -> {"pdu": "<hex SMS-DELIVER with a service-centre address>"}
Any failure answers {"error": "..."} for that request.
"""
import binascii
import datetime
import json
import sys

import gammu


def decode(pdu_hex):
    sms = gammu.DecodePDU(binascii.unhexlify(pdu_hex), SMSC=True)
    udh = sms["UDH"]
    return {
        "type": sms["Type"],
        "number": sms["Number"],
        # python-gammu sizes a 7-bit text by its septets, so each escape pair leaves a NUL
        # (and whatever follows it) at the end: the text ends at the first NUL.
        "text": sms["Text"].split("\x00")[0],
        "coding": sms["Coding"],
        "udh": udh["Type"],
        "reference": udh["ID8bit"],
        "part": udh["PartNumber"],
        "total": udh["AllParts"],
    }


def deliver(request):
    moment = datetime.datetime.strptime(request["time"], "%Y-%m-%d %H:%M:%S")
    sms = {
        "SMSC": {"Location": 0, "Number": "+8613800100500", "Name": "", "DefaultNumber": "",
                 "Format": "Text", "Validity": "NA"},
        "UDH": {"Type": "NoUDH", "Text": b"", "ID8bit": 0, "ID16bit": 0, "PartNumber": -1,
                "AllParts": 0},
        "Folder": 1, "InboxFolder": 1, "Memory": "", "Location": 0, "Name": "",
        "Number": request["number"], "Text": request["text"],
        "Type": "Deliver",
        "Coding": request["coding"] + "_No_Compression",
        "DateTime": moment, "SMSCDateTime": moment,
        "DeliveryStatus": 0, "ReplyViaSameSMSC": 0, "State": "UnRead", "Class": -1,
        "MessageReference": 0, "ReplaceMessage": 0, "RejectDuplicates": 0,
    }
    if request.get("reference"):
        ref, part, total = request["reference"], request["part"], request["total"]
        if request.get("wide"):
            sms["UDH"] = {"Type": "ConcatenatedMessages16bit", "ID8bit": -1, "ID16bit": ref,
                          "PartNumber": part, "AllParts": total,
                          "Text": bytes([6, 8, 4, ref >> 8, ref & 0xFF, total, part])}
        else:
            sms["UDH"] = {"Type": "ConcatenatedMessages", "ID8bit": ref, "ID16bit": -1,
                          "PartNumber": part, "AllParts": total,
                          "Text": bytes([5, 0, 3, ref, total, part])}
    return {"pdu": binascii.hexlify(gammu.EncodePDU(sms, "Deliver")).decode().upper()}


def answer(request):
    try:
        if "decode" in request:
            return decode(request["decode"])
        return deliver(request["deliver"])
    except Exception as error:  # every refusal is an answer the test can show
        return {"error": repr(error)}


if __name__ == "__main__":
    json.dump([answer(r) for r in json.load(sys.stdin)], sys.stdout, ensure_ascii=False)
