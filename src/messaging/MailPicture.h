#pragma once

#include <QString>

// A local picture of a mail body: the queue keeps it and the writer embeds it.
struct MailPicture {
    QString fileName; // full local path
    QString cid;      // content id with its angle brackets: "<id>"
};
