#pragma once

#include <QString>

// The name this PC gives in EHLO and in Message-IDs: the host name cut to 64 bytes, keeping
// only A-Z, a-z, 0-9 and "_"; "LocalHost" when nothing remains.
QString getHeloName();
QString heloNameOf(const QString &hostName);
