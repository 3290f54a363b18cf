#pragma once
#include <QByteArray>

// The namespace URI of the service's operations, from the build configuration.
QByteArray ServiceNamespace();

// Request templates: one line, the operation element declaring the service
// namespace, its children as empty element pairs.
QByteArray LoginTemplate();
QByteArray GetBalanceTemplate();
QByteArray GetPricePlanTemplate();
QByteArray GetRemoteContactsTemplate();
QByteArray SendMessageTemplate();
QByteArray ScheduleMessageTemplate();
