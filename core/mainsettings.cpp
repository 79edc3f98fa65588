/*
 * Builds each of the page's three rules on its first call as a function-local static, and returns
 * that same object on every later call.
 */
#include "mainsettings.h"

namespace flotar::rules {

const FieldRule &StaleMinutes()
{
    static const FieldRule rule = FieldRule::number("ruleStaleMinutes", QStringLiteral("Čas mirovanja"), 1, 1440);
    return rule;
}

const FieldRule &WanAddress()
{
    static const FieldRule rule = FieldRule::text("ruleWanAddress", QStringLiteral("Zunaji IP naslov"), 100);
    return rule;
}

const FieldRule &LocalAddress()
{
    static const FieldRule rule = FieldRule::text("ruleLocalAddress", QStringLiteral("Lokalni IP naslov"), 100);
    return rule;
}

} // namespace flotar::rules
