/*
 * Builds the XML bodies of the service calls, with the configured namespace as default xmlns on
 * the root, so the children inherit it. The envelope is not part of them.
 */
#include "service/Templates.h"
#include "PvConfig.h"

// The six request templates: one line each, children as empty element pairs.

QByteArray ServiceNamespace() { return QByteArrayLiteral(PV_SERVICE_NAMESPACE); }

namespace {
// Before must end inside the open xmlns quote and After must start by closing it. The namespace
// goes in unescaped, so it must hold no quote, ampersand or less-than sign.
QByteArray Make(const char* Before, const char* After) { return QByteArray(Before) + ServiceNamespace() + After; }
} // namespace

QByteArray LoginTemplate()
{
    return Make("<Login xmlns=\"", "\"><cellphone></cellphone><password></password></Login>");
}

QByteArray GetBalanceTemplate()
{
    return Make("<GetBalance xmlns=\"", "\"><cellphone></cellphone><password></password></GetBalance>");
}

QByteArray GetPricePlanTemplate()
{
    return Make("<GetPricePlan xmlns=\"", "\"><cellphone></cellphone><password></password></GetPricePlan>");
}

QByteArray GetRemoteContactsTemplate()
{
    return Make("<GetRemoteContacts xmlns=\"",
                "\"><cellphone></cellphone><password></password></GetRemoteContacts>");
}

QByteArray SendMessageTemplate()
{
    // Here smscontents holds the text "string", so a search for the empty pair, as
    // ScheduleMessageTemplate has it, finds nothing.
    return Make("<SendMessage xmlns=\"",
                "\"><cellphone></cellphone><password></password><smsTo></smsTo><smscontents>string</smscontents>"
                "<fromNumber></fromNumber></SendMessage>");
}

QByteArray ScheduleMessageTemplate()
{
    return Make("<ScheduleMessage xmlns=\"",
                "\"><cellphone></cellphone><password></password><smsTo></smsTo><smscontents></smscontents>"
                "<fromNumber></fromNumber><sendDate></sendDate></ScheduleMessage>");
}
