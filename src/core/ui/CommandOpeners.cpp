/*
 * Keeps one table of openers by command name for the whole program. Setting a name again replaces
 * its opener, and an empty function counts as none.
 */
#include "CommandOpeners.h"

#include <QHash>

namespace CommandOpeners {

namespace {

QHash<QString, Opener> &openers()
{
    // Created at first use, so registration does not depend on start-up order.
    static QHash<QString, Opener> table;
    return table;
}

} // namespace

void set(const QString &name, Opener opener)
{
    openers().insert(name, std::move(opener));
}

void remove(const QString &name)
{
    openers().remove(name);
}

bool has(const QString &name)
{
    return bool(openers().value(name));
}

Opener get(const QString &name)
{
    return openers().value(name);
}

} // namespace CommandOpeners
